#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// INI files that come from outside (data.ini, history.ini, the chain-saw library) are read with
// Qt's settings class, which turns a value written as "@Variant(...)" into whatever object its
// bytes describe and trusts every size in them: a crafted value crashes the program as soon as
// any key of its group is read. This program stores only texts, so a file holding such a value
// was not written by it; these functions find such values before the file is read.
namespace IniInput {

// The offset of the first value (or list element) that Qt's reader would take as a serialized
// object, escapes and quotes decoded as that reader decodes them; nothing when there is none.
// Errs on the safe side: a text beginning with a single '@' is counted too.
std::optional<int> FindSerializedValue(const QByteArray& content);

// The content without every line that holds such a value.
QByteArray WithoutSerializedValues(const QByteArray& content);

// Whether the file at path may be handed to Qt's settings class: true when it does not exist or
// holds no serialized value. It is read as every outside file is (BoundedFile, kind Settings): a
// pipe or a device is never handed over, and neither is a file larger than a settings file can
// be (Qt's class would read it whole: a data.ini of 3 GiB read as empty and asked the user for
// a machine in a box without texts); such a file is named in a warning and in FilesTooLarge(),
// and left as it is. A file holding serialized values is named in a warning and, when mayRewrite
// is true, kept as a backup beside it and rewritten without those lines (true when that
// succeeded).
bool PrepareForReading(const QString& path, bool mayRewrite);

// The path to hand to Qt's settings class for the file at path: the path itself when
// PrepareForReading allows it, otherwise a stand-in file of this process, where nothing written
// is kept beyond the process. The stand-in starts as a copy of defaults (the shipped settings)
// when they are given and may be read themselves; otherwise every key reads as absent. When
// defaults are given, a file that exists but cannot be read (no regular file, no permission) or
// holds nothing but blanks is not handed over either: the shipped settings stand for it, it is
// left as it is, and it is named in a warning and in SettingsNotRead().
QString PathToRead(const QString& path, bool mayRewrite, const QString& defaults = QString());

// The files PrepareForReading refused as too large, each once, in the order met: the start tells
// the user of them.
QStringList FilesTooLarge();

struct NotRead
{
    QString path;   // absolute
    QString reason; // why, for a message ("it is empty", "Permission denied")
};

// The files PathToRead did not read in place of their defaults because they could not be read or
// held nothing, each once, in the order met: the start tells the user of them.
QVector<NotRead> SettingsNotRead();

} // namespace IniInput
