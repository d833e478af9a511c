#pragma once
#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

namespace VESK {

// The dialog in which the user picks one of the installed tools (for an NC item, from the
// program tree). It lists the installed tools by their description, starts on the one given, and
// reports the choice by its description text, the key by which tools are found again.
//
// Lives for one choice: the caller creates it without parent, connects SelectTool, runs it
// modally and deletes it.
class GetToolWidget : public QDialog
{
    Q_OBJECT
public:
    // currentTool: the description of the item's present tool, made current when listed.
    explicit GetToolWidget(const QString& currentTool);

    QComboBox* ToolCombo() const { return m_tools; }
    QPushButton* AcceptButton() const { return m_accept; }

signals:
    // Once, when the user accepts: the chosen description (empty when no tool is installed).
    void SelectTool(QString toolInfo);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void acceptChoice();

    QComboBox* m_tools;
    QPushButton* m_accept;
};

} // namespace VESK
