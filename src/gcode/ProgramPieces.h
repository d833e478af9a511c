#pragma once
#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

// A program text held as the pieces it was put together from. A piece of at least SharedPiece
// characters (an item's code of millions of lines) is kept as the text its owner holds, shared
// instead of copied; smaller ones are joined into pieces of their own. The planned NC program of
// a long job is then hardly bigger than the few lines the planner puts around its items, and the
// code rules read it from there into the file's text.
class ProgramPieces
{
public:
    static constexpr qsizetype SharedPiece = 1 << 16;

    ProgramPieces() = default;
    ProgramPieces(const QString& text) { Append(text); } // NOLINT: a text is one piece
    ProgramPieces& operator=(const QString& text) { return *this = ProgramPieces(text); }

    void Append(const QString& text);
    void Append(QChar c);
    void Append(const ProgramPieces& other);

    qsizetype Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    bool EndsWith(QChar c) const;
    // The whole text in one string (a copy, unless it is one piece).
    QString Joined() const;
    // The last line that is not empty; empty when there is none.
    QString LastNonEmptyLine() const;

    const std::vector<QString>& Pieces() const { return m_pieces; }

    // Walks the text line by line as QString::split at line feeds does (a text ending in a line
    // feed has an empty last line, an empty text one empty line). A line is viewed in its piece
    // where it lies in one, and copied only where it runs over into the next; a view is valid
    // until the next call.
    class Lines
    {
    public:
        explicit Lines(const ProgramPieces& text);
        bool Next(QStringView& line);
        // How many characters were read.
        qsizetype Position() const { return m_read; }

    private:
        const std::vector<QString>& m_pieces;
        std::size_t m_piece = 0;
        qsizetype m_pos = 0;
        qsizetype m_read = 0;
        QString m_joined;
        bool m_done = false;
    };

private:
    std::vector<QString> m_pieces;
    qsizetype m_size = 0;
    // Whether the last piece is shared with its owner (nothing is appended to it then).
    bool m_lastShared = false;
};
