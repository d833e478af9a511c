/*
 * Fills a combo box with the descriptions of the installed tools and routes both the button and
 * the Return key through acceptChoice, so that only an accepted dialog reports a tool, while
 * Escape closes it without a signal.
 */
#include "GetToolWidget.h"
#include "WindowPlacement.h"

#include "LanguageReader.h"
#include "ToolData.h"
#include "ToolsManager.h"

#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace VESK {

GetToolWidget::GetToolWidget(const QString& currentTool)
    : QDialog(nullptr), m_tools(new QComboBox(this)), m_accept(new QPushButton(this))
{
    const QString group = QStringLiteral("GetToolWidget");
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Tools.png")));
    setWindowTitle(Tr(group, QStringLiteral("Title")));
    auto* layout = new QVBoxLayout(this);
    for (const ToolData* tool : ToolsManager::getInstance()->GetInstalledTools())
        m_tools->addItem(tool->GetDescription());
    // findText gives -1 for a description that is not in the list; the first entry then stays
    // current.
    const int current = m_tools->findText(currentTool, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current >= 0)
        m_tools->setCurrentIndex(current);
    layout->addWidget(m_tools);
    m_accept->setText(Tr(group, QStringLiteral("AcceptButton")));
    // Return is handled below, once: the button is no dialog default that would click as well.
    m_accept->setAutoDefault(false);
    m_accept->setDefault(false);
    layout->addWidget(m_accept);
    connect(m_accept, &QPushButton::clicked, this, &GetToolWidget::acceptChoice);
}

void GetToolWidget::acceptChoice()
{
    // The dialog is closed first, so whoever receives the signal runs with it already hidden.
    accept();
    emit SelectTool(m_tools->currentText());
}

void GetToolWidget::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        close();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_accept->click();
}

void GetToolWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The fit comes after the move, because the cursor may be near a screen edge where the dialog
    // would hang over.
    move(QCursor::pos());
    WindowPlacement::FitOnScreen(this);
}

} // namespace VESK
