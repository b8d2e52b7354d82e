#include "wendlowapp.h"

#include "singleinstance.h"
#include "wendlowdlg.h"

#include "kestrune/documents/phototemplate.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

int CWendlowApp::Run()
{
    wendlow::SingleInstance instance(s_instanceKey);
    if (!instance.TryBecomePrimary()) {
        // Another copy runs for this user: call it forward and end quietly.
        instance.ActivateRunningCopy(3000);
        return 0;
    }

    RegConfig::StaticCreate();
    RegConfig::GetInstance()->ReadData();
    SlideShowManager::StaticCreate();
    PhotoTemplateProcessor::StaticCreate();
    WallPaperManager::StaticCreate();
    PhotoTemplateProcessor::GetInstance()->LoadAllTemplate();

    {
        // The window object outlives the services; its window is gone when they go.
        CWendlowDlg dlg;
        QObject::connect(&instance, &wendlow::SingleInstance::activationRequested, &dlg, &CWendlowDlg::OnActivateInstance);
        QEventLoop loop;
        QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
        dlg.show();
        if (s_onShown) QTimer::singleShot(0, &dlg, [&dlg] { s_onShown(dlg); });
        loop.exec();
        dlg.hide();

        SlideShowManager::StaticDestroy();
        WallPaperManager::StaticDestroy();
        PhotoTemplateProcessor::StaticDestroy();
        RegConfig::GetInstance()->SaveData();
        RegConfig::StaticDestroy();
    }
    return 0;
}
