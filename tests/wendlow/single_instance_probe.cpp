// Test helper: one program start. As the running copy it prints "primary" and then
// "activated" for every request, until it is killed or quits after the number of
// activations given as its second argument; as a second copy it prints
// "secondary answered" or "secondary unanswered" and ends.
#include "singleinstance.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    wendlow::SingleInstance instance(args.value(1));
    if (!instance.TryBecomePrimary()) {
        std::printf(instance.ActivateRunningCopy(3000) ? "secondary answered\n" : "secondary unanswered\n");
        return 0;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    int left = args.value(2, QStringLiteral("-1")).toInt();
    QObject::connect(&instance, &wendlow::SingleInstance::activationRequested, [&] {
        std::printf("activated\n");
        std::fflush(stdout);
        if (--left == 0) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    return app.exec();
}
