#pragma once
#include "IsoCodeStringStruct.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class ToolData;

// The logic of bringing ISO files into the job tree, apart from any window: reading a file's
// text, cutting it into sections at the naming configuration's section text and finding each
// section's tool from the values its first line names ("TD=10 SpindleNo=1 ToolNumber=3", as CAM
// systems write into their first comment).
//
// Made for hundreds of files at once: a file is read once, and every step is one scan over the
// text (no regular expression per line).
namespace IsoImportSections {

enum class ReadStatus { Read, CannotOpen, TooLarge };

// The whole file as UTF-8 text with its line ends made line feeds ("\r\n" and a lone "\r"). It is
// read as every outside file is (BoundedFile, kind Program): anything but a regular file cannot
// be opened, and a file larger than a program can be (or one that grows past that while it is
// read) is too large and named in the log.
// Control characters other than tab and the line ends (a NUL among them) are no part of a
// program: they are left out, and the file and the lines that held them are named in a warning
// in the log and in controlLines (1 for the first line), for the caller to tell the user. The
// text after them is read all the same.
ReadStatus ReadIsoText(const QString& path, QString* text, QList<int>* controlLines = nullptr);

// "path: lines 3, 7", as the warnings about left-out control characters name a file.
QString ControlCharacterPlace(const QString& path, const QList<int>& lines);

// One section of a file: the file's lines from firstLine on, as the file has them (the blank
// lines between them kept), so that line k of the text is line firstLine + k - 1 of the file, as
// an editor numbers it.
struct Section
{
    QString text;
    int firstLine = 1;
    // The lines of a header joined in front of the program (its lines and the separator lines
    // after it): the program's own first line is line headerLines of the text (0 for the first).
    int headerLines = 0;
};

// The content cut at every line that holds the separator alone (blanks around it allowed, as
// tape marks are written; case-sensitive; those lines are left out). A separator inside a line
// or a comment ("(STEPOVER 70%)") is text. Each part keeps its lines as the file has them,
// without the blank lines at its ends; parts of nothing but white space are left out, so a
// leading, trailing or doubled separator gives no empty section.
// A part in which no line moves an axis (MovesAnAxis: a CAM header of comments before the first
// tape mark, a program number, a title, a closing comment) is no program of its own: it joins
// the next part that moves, in front of it with the lines between them, or the last part that
// moves when none follows. A content in which nothing moves is one section. An empty separator
// cuts nothing.
QList<Section> CutSections(const QString& content, const QString& separator);

// The texts of CutSections.
QStringList SplitSections(const QString& content, const QString& separator);

// Whether the converter reads a word of an axis (X, Y, Z, A, B, C, U, V, W) in the line: its
// code outside comments, in either case, holds such a letter with a number after it (or with
// something meant as one that is none, which the converter refuses). Lines it skips ("%...",
// "//...", lines with "=") move nothing.
bool MovesAnAxis(QStringView line);

// The number written right after key and an equals sign or a colon in the line
// ("TD=10.5", "SpindleNo:2"): the first place where key, '=' or ':' and at least one digit or
// point follow each other. The digits and points found there read as a number, 0 when they form
// none. The key is taken literally, whatever characters it holds. No such place: Missing().
double ReadKeyValue(const QString& line, const QString& key);
double Missing();

struct ToolMatch
{
    QString toolText; // the description of the tool found; empty when no tool is installed
    bool matched = false;
};

// The tool of a section among the installed tools, by the values of its first line: the tools of
// diameter "TD" (within 0.01), of those the ones on spindle "SpindleNo", of those the ones with
// number "ToolNumber"; the first of all three matches the section (matched). Where a step finds
// none, the first tool of the step before is taken, not matched. No installed tool: no tool.
ToolMatch MatchTool(const QString& section, const QList<ToolData*>& tools);

// The line whose values name a section's tool: its program's first line (after a header joined
// in front), or, when that names none of "TD", "SpindleNo" and "ToolNumber", the first line of
// the header that names one; the program's first line when none does.
QString ToolLineOf(const Section& section);

// The rows of one file's content: one per section (CutSections), with the file's base name and
// path, the file's line of the section's first line, the coordinate system id and the tool each
// section matched (ToolLineOf).
QList<IsoCodeStringStruct> SectionsOf(const QString& path, const QString& content,
                                      const QString& separator, int ucsId,
                                      const QList<ToolData*>& tools);

// The file's name without folder and without anything from its first point on.
QString FileBaseName(const QString& path);

} // namespace IsoImportSections
