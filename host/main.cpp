#include "app_module_loader.h"
#include "first_frame_probe.h"
#include "host_window_channel.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    QMainWindow window;
    window.setObjectName(QStringLiteral("hostMainWindow"));
    window.resize(1280, 800);
    nurv::host::HostWindowChannel channel(&window);

    nurv::host::AppModuleLoader loader(QCoreApplication::applicationDirPath());
    NurvAppMainFn entry = loader.load();
    if (entry == nullptr) {
        std::fprintf(stderr, "Cannot load the application module %s: %s\n", qPrintable(loader.modulePath()),
                     qPrintable(loader.errorText()));
        return 1;
    }

    // The whole command line goes to the application unchanged.
    std::vector<const char*> arguments(argv, argv + argc);
    const int started = entry(argc, arguments.data(), &channel);
    if (started != 0) {
        return started;
    }
    nurv::host::watchFirstFrame(&window);
    window.show();
    return application.exec();
}
