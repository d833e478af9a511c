#pragma once
#include <QList>
#include <QMetaType>
#include <QString>

// One section of an imported ISO file, handed from the import to a top item, which makes one ISO
// item of it.
struct IsoCodeStringStruct
{
    QString FileName; // the file's name without folder and without anything from its first point
    QString IsoCode;
    QString FilePath;
    int UcsId = -1;
    QString ToolText; // the description of the section's tool
    bool ToolMatched = false;
};

Q_DECLARE_METATYPE(IsoCodeStringStruct)
