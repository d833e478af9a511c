/*
 * Turns a negative speed positive when the spindle's description does not allow reverse, then
 * warns the user.
 */
#include "SpindleSpeed.h"

#include "LanguageReader.h"
#include "MachineRecords.h"
#include "Prompts.h"
#include "readConfig.h"

#include <QDebug>

namespace SharedMethods {

void CheckRpmReverse(int spindleNumber, float& speed, QWidget* parent)
{
    const spindleStruct* spindle = ConfigReader::getInstance()->GetSpindle(spindleNumber);
    if (!spindle) {
        qDebug() << " Spindle is nullptr.Id:" << spindleNumber;
        return;
    }
    // Only the exact text "true" allows reverse; with an empty text, -500 becomes 500. The
    // caller's speed is changed before the warning appears.
    if (spindle->reverseString != QLatin1String("true") && speed < 0) {
        speed = -speed;
        Prompts::Warning(parent, VESK::Tr(QStringLiteral("ToolEditor"), QStringLiteral("Title")),
                         VESK::Tr(QStringLiteral("ToolEditor"), QStringLiteral("ReverseErrorMsg")),
                         QMessageBox::Ok);
    }
}

} // namespace SharedMethods
