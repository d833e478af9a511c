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
    // The file's line (1 for the first) of IsoCode's first line, which holds the file's lines
    // from there on as they stand; 0 when not known.
    int FirstLine = 0;
};

Q_DECLARE_METATYPE(IsoCodeStringStruct)
