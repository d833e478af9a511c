// The main window's own actions on the view and the settings: the home view, the background
// colour, the camera kept between runs, point markers in the scene, the machine configuration
// editor and the language chooser.
#include "Corvanta.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "CorvantaTexts.h"
#include "FloatingWindows.h"
#include "LanguageReader.h"
#include "MainWindowLayout.h"
#include "ParaReader.h"
#include "PointMarkers.h"
#include "ProgramFolder.h"
#include "Prompts.h"
#include "SceneViewer.h"
#include "WindowPlacement.h"
#include "machineConfig.h"

#include <Inventor/SbColor.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QDebug>

using CorvantaTexts::Text;

void Corvanta::setHomeView()
{
    if (!m_viewer || !m_viewer->getCamera())
        return;
    // The text holds Inventor camera fields, the same form saveCamera writes and loadCamera reads.
    // It is set before ViewWholeScene because that call works on the camera as it then stands; in
    // the other order the fields of the text would overwrite its result.
    m_viewer->getCamera()->set(MainWindowLayout::HomeViewText().toLatin1().constData());
    m_viewer->ViewWholeScene();
}

void Corvanta::PersonalViewSlot()
{
    setHomeView();
}

void Corvanta::setBackGroundColor()
{
    Prompts::ColorRequest request;
    request.parent = this;
    request.title = Text(QStringLiteral("BackGroundColor"));
    request.initial = Qt::white;
    const QColor colour = Prompts::Handler().GetColor(request);
    // A cancelled colour dialog gives an invalid colour, and then neither the viewer nor the
    // settings change.
    if (!colour.isValid())
        return;
    // QColor counts a channel from 0 to 255 and SbColor from 0 to 1, so 255 becomes 1.0 and 51
    // becomes 0.2. Without a viewer only this step is skipped; the choice is still written to the
    // settings.
    if (m_viewer) {
        m_viewer->setBackgroundColor(
            SbColor(colour.red() / 255.0f, colour.green() / 255.0f, colour.blue() / 255.0f));
    }
    ParaReader reader;
    if (!reader.Write(QStringLiteral("MainInterface/BackGroundColor"),
                      MainWindowLayout::BackgroundColourText(colour.red(), colour.green(),
                                                             colour.blue())))
        tellSettingsNotSaved(reader);
}

void Corvanta::tellSettingsNotSaved(const ParaReader& reader)
{
    Prompts::Warning(this, Text(QStringLiteral("Title")),
                     VESK::Tr(QStringLiteral("ParaReader"), QStringLiteral("SaveFailedErrorMsg"))
                         .arg(reader.FilePath()));
}

void Corvanta::saveCamera()
{
    if (!m_viewer || !m_viewer->getCamera())
        return;
    SbString fields;
    m_viewer->getCamera()->get(fields);
    AtomicFile::Write(ProgramFolder::UserFilePath(QStringLiteral("camera.txt")),
                      QByteArray(fields.getString()));
}

void Corvanta::loadCamera()
{
    if (!m_viewer || !m_viewer->getCamera())
        return;
    // Read as every outside file: a regular file only, some bytes of fields at most.
    QByteArray fields;
    // With any status but Read the camera stays as it is, and no message is given.
    if (BoundedFile::Read(ProgramFolder::UserFilePath(QStringLiteral("camera.txt")),
                          BoundedFile::Kind::Settings, &fields) != BoundedFile::Status::Read)
        return;
    if (!m_viewer->getCamera()->set(fields.constData()))
        qWarning() << "camera.txt holds no camera fields this viewer can read";
}

void Corvanta::addPointToScene()
{
    QWidget* window = PointMarkers::MakeInputWindow(this, [this](const SbVec3f& at) {
        auto* marker = new pointShape(at);
        // The reference held for m_pointMarkers. An Inventor node starts with a count of zero and
        // is deleted when an unref brings it back there, so without this one the marker would go
        // as soon as the scene let go of it.
        marker->ref();
        marker->BuildShape();
        if (m_sceneRoot)
            m_sceneRoot->addChild(marker);
        m_pointMarkers.append(marker);
    });
    window->show();
    FloatingWindows::JoinRequested(window);
}

void Corvanta::EditConfig()
{
    ParaReader reader;
    // Language and configuration are read again at each request, so a new editor starts from the
    // settings as they stand now.
    const QString language = reader.Text(QStringLiteral("MainInterface/Language"));
    const QString path =
        MainWindowLayout::ConfigEditorPath(reader.Text(QStringLiteral("Config/UsedConfig")));
    // Every request makes a window of its own, a child of this one that closing only hides.
    auto* editor = new machineConfig(language, this);
    editor->LoadConfig(path);
    WindowPlacement::BelongTo(editor, this);
    editor->show();
    FloatingWindows::JoinRequested(editor);
}

void Corvanta::ResetLanguage()
{
    // The chooser has no parent and no pointer to it is kept, so WA_DeleteOnClose is what frees
    // it. show() returns at once; nothing here waits for the choice.
    auto* chooser = new UiLanguage;
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->show();
}
