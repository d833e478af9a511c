// A program held as its pieces: long pieces shared with their owner, lines read across pieces as
// from the whole text.
#include "ProgramPieces.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The tests size their text by ProgramPieces::SharedPiece, so they keep exercising long pieces if
// that limit changes.
QString longText(QChar fill, qsizetype size)
{
    return QString(int(size), fill);
}

TEST(ProgramPieces, ALongPieceIsSharedWithItsOwnerAndShortOnesAreJoined)
{
    // The line feed makes this one character longer than SharedPiece.
    const QString code = longText('X', ProgramPieces::SharedPiece) + "\n";
    ProgramPieces program;
    program.Append(QStringLiteral("M6 T3\n"));
    program.Append(QStringLiteral("M3 S16000\n"));
    program.Append(code);
    program.Append(QStringLiteral("M5\n"));
    // The two short lines before the long text become one piece, the long text is the second, and
    // M5 has to open a third because the second is the owner's own text.
    ASSERT_EQ(program.Pieces().size(), 3u);
    EXPECT_EQ(program.Pieces()[0], "M6 T3\nM3 S16000\n");
    EXPECT_EQ(program.Pieces()[1].constData(), code.constData()); // the owner's text, not a copy
    EXPECT_EQ(program.Size(), 6 + 10 + code.size() + 3);
    EXPECT_EQ(program.Joined(), "M6 T3\nM3 S16000\n" + code + "M5\n");
}

TEST(ProgramPieces, LinesAreThoseOfTheWholeTextWhereverThePiecesAreCut)
{
    // Anything shorter could be joined to its neighbour on Append, and the cut under test would be
    // gone.
    const QString longLine = longText('Y', ProgramPieces::SharedPiece + 3);
    const struct
    {
        const char* name;
        QStringList pieces;
    } cases[] = {
        {"nothing", {}},
        {"one line feed", {"\n"}},
        {"ends without a line feed", {"G1 X1\nG1 X2"}},
        {"a line over three pieces", {longLine, "G1", longLine + "\n\nM30\n"}},
        {"cut at a line feed", {longLine + "\n", longLine + "\n"}},
        {"empty lines across pieces", {longLine + "\n\n", "\n" + longLine}},
    };
    for (const auto& c : cases) {
        ProgramPieces program;
        for (const QString& piece : c.pieces)
            program.Append(piece);
        QStringList read;
        ProgramPieces::Lines lines(program);
        // Each view is copied at once, so the comparison does not rest on how long a view stays
        // valid.
        for (QStringView line; lines.Next(line);)
            read.append(line.toString());
        const QString whole = c.pieces.join(QString());
        // A plain split keeps empty parts, so the empty program must read as one empty line, and a
        // text that ends in a line feed must give an empty last line.
        EXPECT_EQ(read, whole.split(QLatin1Char('\n'))) << c.name;
        EXPECT_EQ(lines.Position(), whole.size()) << c.name;
        const QStringList nonEmpty = whole.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(program.LastNonEmptyLine(), nonEmpty.isEmpty() ? QString() : nonEmpty.last())
            << c.name;
    }
}

} // namespace
