/*
 * Runs the program. A start that carries a request only forwards it to the running copy and
 * reports the answer. A second plain start calls the running copy forward and ends. The first copy
 * creates the singletons, shows the dialog and runs a local event loop until the dialog finishes.
 * On Unix, end signals and the session manager's commit request are routed to the dialog's exit
 * and to saving the settings, and after the loop the singletons are destroyed with one more save.
 */
#include "wendlowapp.h"

#include "singleinstance.h"
#include "wendlowdlg.h"
#include "windowservices.h"

#include "kestrune/base/trace.h"
#include "kestrune/documents/phototemplate.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QEventLoop>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QSessionManager>

#include <cstdio>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifndef Q_OS_WIN
// Turns the signals that ask a process to end (logout and shutdown send SIGTERM)
// into a call on the event loop, where the orderly exit can run; the handler only
// writes one byte. The previous dispositions come back with the object.
class EndRequests {
public:
    explicit EndRequests(std::function<void()> onEnd)
    {
        // If the socket pair cannot be made, no handler is installed and the signals keep their
        // previous dispositions; m_installed stays false.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_fds) != 0) return;
        m_notifier = std::make_unique<QSocketNotifier>(s_fds[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [onEnd = std::move(onEnd)] {
            char buf[16];
            // The socket is non-blocking, so the loop empties every pending byte and then stops.
            // Several signals that arrive together therefore lead to one onEnd call.
            while (::read(s_fds[1], buf, sizeof buf) > 0) {
            }
            onEnd();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        // The old actions are kept so that the destructor can put them back.
        for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &action, &m_previous[i]);
        m_installed = true;
    }
    ~EndRequests()
    {
        if (m_installed) {
            // The dispositions are restored before the descriptors close, so a late signal can
            // never write to a closed descriptor.
            for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &m_previous[i], nullptr);
        }
        m_notifier.reset();
        for (int& fd : s_fds) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

private:
    // The handler only calls write and restores errno, because it may interrupt any code. If the
    // socket is full the byte is dropped, but the bytes already pending still wake the notifier.
    static void OnSignal(int)
    {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(s_fds[0], &byte, 1);
        errno = saved;
    }

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    static constexpr int kCount = int(std::size(kSignals));
    // These are static because a signal handler can reach no object, so all instances share them.
    static inline int s_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[kCount] {};
    bool m_installed = false;
};
#else
class EndRequests {
public:
    explicit EndRequests(std::function<void()>) {}
};
#endif

} // namespace

QByteArray CWendlowApp::RequestFromArguments(const QStringList& arguments)
{
    // The first argument, the program itself, is skipped, and the first matching option wins. An
    // empty result means a normal start.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--next")) return wendlow::SingleInstance::kNext;
        if (argument == QLatin1String("--previous")) return wendlow::SingleInstance::kPrevious;
    }
    return {};
}

int CWendlowApp::Run(const Options& options)
{
    wendlow::SingleInstance instance(options.instanceKey);
    if (!options.request.isEmpty()) {
        // Only a running copy can step its slideshow; this start never becomes one.
        const std::optional<QByteArray> answer = instance.SendRequest(options.request.constData(), 3000);
        // No answer within three seconds is taken to mean that no copy runs.
        if (!answer) {
            std::fprintf(stderr, "Wendlow is not running.\n");
            return 1;
        }
        // Any other answer, such as the refusal line, means the running copy could not step; the
        // message depends on the request.
        if (*answer != wendlow::SingleInstance::kAnswer) {
            std::fprintf(stderr, options.request == wendlow::SingleInstance::kPrevious ? "There is no previous wallpaper.\n"
                                                                                       : "There is no wallpaper to show.\n");
            return 1;
        }
        return 0;
    }
    if (!instance.TryBecomePrimary()) {
        // Another copy runs for this user: call it forward and end quietly.
        instance.ActivateRunningCopy(3000);
        return 0;
    }

    // RegConfig is created and read before the other singletons and the dialog are made.
    RegConfig::StaticCreate();
    RegConfig::GetInstance()->ReadData();
    SlideShowManager::StaticCreate();
    PhotoTemplateProcessor::StaticCreate();
    WallPaperManager::StaticCreate();
    PhotoTemplateProcessor::GetInstance()->LoadAllTemplate();

    {
        // The window object outlives the services; its window is gone when they go.
        CWendlowDlg dlg(options.services ? options.services() : nullptr);
        QObject::connect(&instance, &wendlow::SingleInstance::activationRequested, &dlg, &CWendlowDlg::OnActivateInstance);
        // The handler holds the dialog by reference; it is cleared after the loop while the dialog
        // still exists, because the instance outlives the dialog.
        instance.SetRequestHandler([&dlg](const QByteArray& request) {
            if (request == wendlow::SingleInstance::kNext) return dlg.NextWallpaper();
            if (request == wendlow::SingleInstance::kPrevious) return dlg.PreviousWallpaper();
            return false;
        });
        QEventLoop loop;
        QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
        // Asked to end: the same way out as the tray's exit.
        const EndRequests ends([&dlg] {
            KTRACE() << "==>Asked to end: saving the settings on the way out";
            dlg.ExitProgram();
        });
        // The session may end without asking the process to end first: save now.
        const QMetaObject::Connection commit = QObject::connect(
            qGuiApp, &QGuiApplication::commitDataRequest, &dlg, [](QSessionManager&) { RegConfig::GetInstance()->SaveData(); },
            Qt::DirectConnection);
        dlg.show();
        // A zero-delay timer runs onShown only once the loop below has started.
        if (options.onShown) QTimer::singleShot(0, &dlg, [&dlg, &options] { options.onShown(dlg); });
        loop.exec();
        // This disconnects before the singletons go, so a late commit request cannot save into a
        // destroyed RegConfig.
        QObject::disconnect(commit);
        dlg.hide();

        instance.SetRequestHandler({});
        SlideShowManager::StaticDestroy();
        WallPaperManager::StaticDestroy();
        PhotoTemplateProcessor::StaticDestroy();
        // The settings are saved once more, just before RegConfig, the last singleton, is
        // destroyed.
        RegConfig::GetInstance()->SaveData();
        RegConfig::StaticDestroy();
    }
    return 0;
}
