/*
 * Converts settings texts into the Qt values and paths the main window uses, and a chosen colour
 * back into text. Nothing is kept between calls. An unusable tab or dock text ends on the left
 * instead of raising an error; a dock text first becomes a number, then an area.
 */
#include "MainWindowLayout.h"

#include "ParaReader.h"
#include "ProgramFolder.h"

#include <QDir>

namespace MainWindowLayout {

QTabWidget::TabPosition TabPositionOf(const QString& text)
{
    if (text == QLatin1String("East"))
        return QTabWidget::East;
    if (text == QLatin1String("South"))
        return QTabWidget::South;
    if (text == QLatin1String("North"))
        return QTabWidget::North;
    return QTabWidget::West;
}

int DockAreaSetting(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The numbers are the setting's own, not Qt's enum values: Qt's left area is 1 and its right area
// 2, so a cast instead of the switch would misplace the dock. The text "2.0" is no integer, reads
// as 0 and gives left.
Qt::DockWidgetArea DockAreaOf(int setting)
{
    switch (setting) {
    case 1:
        return Qt::NoDockWidgetArea;
    case 2:
        return Qt::TopDockWidgetArea;
    case 4:
        return Qt::BottomDockWidgetArea;
    case 8:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::LeftDockWidgetArea;
    }
}

std::array<float, 3> BackgroundColour(const ParaReader& reader)
{
    double rgb[3] = {1, 1, 1};
    Settings::BackGroundColor(reader, rgb);
    return {float(rgb[0]), float(rgb[1]), float(rgb[2])};
}

// Channels run from 0 to 255: 128 / 255.0 is 0.50196 and is written as "0.50", so the text holds a
// rounded colour.
QString BackgroundColourText(int red, int green, int blue)
{
    return QStringLiteral("%1 %2 %3")
        .arg(red / 255.0, 0, 'f', 2)
        .arg(green / 255.0, 0, 'f', 2)
        .arg(blue / 255.0, 0, 'f', 2);
}

QString HomeViewText()
{
    // Written the way the camera's fields were once saved: no separator between a number and
    // the next field name, two blanks before the orientation's angle. Coin reads it as is.
    return QStringLiteral("position 2807.2527 -2896.792 409.22067"
                          "orientation 0.89338863 0.25516731 0.36979267  1.4057969"
                          "nearDistance 1341.7339"
                          "farDistance 4272.5898"
                          "focalDistance 3177.3345");
}

QString ConfigEditorPath(const QString& usedConfig)
{
    if (QDir::isRelativePath(usedConfig))
        return ProgramFolder::InstalledPath(usedConfig);
    return usedConfig;
}

} // namespace MainWindowLayout
