#pragma once
#include "CodeManagerItem.h"
#include "ConversionMemo.h"
#include "ConverterMessages.h"

#include <memory>

namespace VESK {

// The NC item of an ISO/G-code program text, typed in its editor or imported from a file. Its
// code comes from the G-code converter with the item's translation, work-plane offset, mirror,
// tool and coordinate system. Owned like every item (CodeManagerItem).
class IsoItem : public CodeManagerItem
{
public:
    explicit IsoItem(QTreeWidgetItem* parent = nullptr);
    ~IsoItem() override;

    QTreeWidgetItem* clone() const override;
    void Set(const QJsonObject& object) override;
    void OnParentChanged() override;
    void UpdateItemText() override;
    QJsonObject ToJsonObject() const override;
    void doIt() override;
    void OpenEditor() override;

    // Writes WorkCode to "input_file.txt" and IsoCode turned back into tool-tip coordinates to
    // "output_file.txt" in the working directory, and says so.
    void WriteCompareFiles();

    // The inputs its present code was made from; null before its first conversion.
    const ConversionInputs* MadeFrom() const { return m_madeFrom.get(); }
    // Its present code.
    ConvertedCode MadeCode() const;

    int mirrorAngle = 0;
    double axisShift = 0;
    QString sourceCodeName;
    QString sourceCodePath;
    QString sourceCodeString;
    // The line of sourceCodePath's file (1 for the first) that sourceCodeString's first line is,
    // its other lines following as the file has them; 0 when the text stands so in no file
    // (typed, read from an older project, or edited since). Messages about a program line name
    // the file's line by it.
    int sourceFirstLine = 0;
    // Where the program stands in its file, as the converter's messages take it.
    HandleIsoCode::ConverterMessages::TextPlace SourcePlace() const;

private:
    ConversionInputs inputs(double referenceAngle) const;
    // The texts, line count and verdict of the code become the item's, and nothing else.
    void holdCode(const ConvertedCode& code);
    // The code of a conversion becomes the item's; its time, row and neighbours follow.
    void takeCode(const ConvertedCode& code);

    std::unique_ptr<ConversionInputs> m_madeFrom;
    qsizetype m_isoCodeLineFeeds = 0;
};

// The work-plane offset of an "offsetInWorkPlane" text: split at every single blank, the first
// three parts read as numbers; missing or unreadable parts are 0 (with a warning when parts are
// missing).
SbVec3f OffsetFromText(const QString& text);

} // namespace VESK
