#pragma once
// Older binary projects as the older program wrote them: one CBOR map whose members keep the
// order they were written in. Its main window's section lists the installed tools row by row,
// "tool0", "tool1", ... "tool9", "tool10", ..., which is not the order JSON objects keep their
// keys in ("tool10" sorts before "tool2").
#include <QCborStreamWriter>
#include <QCborValue>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace OlderProject {

// A project of the older layout ("version" 2.1.0.6) whose main window's section has the given
// number of members, written by section.
inline QByteArray WithMainSection(quint64 members,
                                  const std::function<void(QCborStreamWriter&)>& section)
{
    QByteArray bytes;
    QCborStreamWriter writer(&bytes);
    writer.startMap(2);
    writer.append(QStringLiteral("version"));
    writer.append(QStringLiteral("2.1.0.6"));
    writer.append(QStringLiteral("StandardTurnavel_4S"));
    writer.startMap(members);
    section(writer);
    writer.endMap();
    writer.endMap();
    return bytes;
}

// A project of the older layout with n installed tools, tool(row) the object of each, and the
// program information after them.
inline QByteArray WithTools(int n, const std::function<QJsonObject(int)>& tool)
{
    return WithMainSection(3, [n, &tool](QCborStreamWriter& writer) {
        writer.append(QStringLiteral("toolList"));
        writer.startMap(quint64(n));
        for (int row = 0; row < n; ++row) {
            writer.append(QStringLiteral("tool%1").arg(row));
            QCborValue::fromJsonValue(tool(row)).toCbor(writer);
        }
        writer.endMap();
        writer.append(QStringLiteral("productsName"));
        writer.append(QStringLiteral("Pallet of small parts"));
        writer.append(QStringLiteral("partName"));
        writer.append(QStringLiteral("Bracket"));
    });
}

} // namespace OlderProject
