// Test helper: one program start. As the running copy it prints "primary" and then
// "activated" for every request, until it is killed or quits after the number of
// activations given as its second argument; as a second copy it prints
// "secondary answered" or "secondary unanswered" and ends. With a third argument
// ("next", "previous", ...) the second copy sends that request instead and prints
// "answer 1", "answer 0" or "no answer"; the running copy prints "request NAME" and
// carries out "next" only.
#include "singleinstance.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    wendlow::SingleInstance instance(args.value(1));
    if (args.size() > 3) {
        const QByteArray request = args.value(3).toLatin1() + '\n';
        const std::optional<QByteArray> answer = instance.SendRequest(request.constData(), 3000);
        std::printf("%s\n", answer ? ("answer " + answer->trimmed()).constData() : "no answer");
        return 0;
    }
    if (!instance.TryBecomePrimary()) {
        std::printf(instance.ActivateRunningCopy(3000) ? "secondary answered\n" : "secondary unanswered\n");
        return 0;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    int left = args.value(2, QStringLiteral("-1")).toInt();
    instance.SetRequestHandler([&](const QByteArray& request) {
        std::printf("request %s\n", request.trimmed().constData());
        std::fflush(stdout);
        if (--left == 0) QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return request == wendlow::SingleInstance::kNext;
    });
    QObject::connect(&instance, &wendlow::SingleInstance::activationRequested, [&] {
        std::printf("activated\n");
        std::fflush(stdout);
        if (--left == 0) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    return app.exec();
}
