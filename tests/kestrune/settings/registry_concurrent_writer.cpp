// Test helper: writes COUNT DWORD values "PREFIX-i" = i + 1000 * PREFIX's number + 1
// into the user hive under CONFIG_HOME, one CRegistry call each, as a second process.
#include "kestrune/base/messagebox.h"
#include "kestrune/settings/registry.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: registry_concurrent_writer CONFIG_HOME PREFIX COUNT\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", args[1].toLocal8Bit());
    int failures = 0;
    kestrune::SetMessageBoxHandler([&](const kestrune::MessageBoxRequest& r) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(r.caption), qPrintable(r.text));
        ++failures;
        return kestrune::MsgResult::Ok;
    });
    const QString prefix = args[2];
    const quint32 base = quint32(prefix.mid(1).toUInt() * 1000);
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
        CRegistry::SetRegDWORD(QStringLiteral("Software\\Concurrent"), QStringLiteral("%1-%2").arg(prefix).arg(i), base + quint32(i) + 1);
    }
    return failures == 0 ? 0 : 1;
}
