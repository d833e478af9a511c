/*
 * Shows two columns of check boxes, kinds of item and work coordinate systems, and reports the
 * pair chosen in one signal. The constructor builds both columns first and then settles the
 * starting system, because it reads the boxes that the system column has put into its group. From
 * then on clicks keep the chosen kind and system name up to date through the button groups, and
 * accepting sends what those two members hold. Escape and the reject button close the window
 * without a signal.
 */
#include "OperationWizard.h"
#include "WindowPlacement.h"

#include "CodeItemType.h"
#include "ItemKinds.h"
#include "LanguageReader.h"
#include "readConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QString text(const char* key)
{
    return VESK::Tr(QStringLiteral("OperationWizard"), QLatin1String(key));
}

// The property carries a system's name on its box. Writer and readers share this constant because
// a property read under another name gives an empty string, not an error.
const char* const kSystemNameProperty = "workCoordinateSystemName";

// The caller hands the spacer to a layout, which then owns it. It takes the spare height, so what
// was added before it stays at the top.
QSpacerItem* verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

OperationWizard::OperationWizard(const QString& workCoordinateSystemName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setWindowIcon(QIcon(QStringLiteral(":/Icon/readItem.png")));
    setWindowTitle(text("Title"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(buildKindColumn(), 0, 0);
    grid->addWidget(buildSystemColumn(), 0, 1);
    auto* buttons = new QVBoxLayout;
    m_accept = new QPushButton(text("AcceptButton"), this);
    m_reject = new QPushButton(text("RejectButton"), this);
    for (QPushButton* button : {m_accept, m_reject}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addItem(verticalSpacer());
    grid->addLayout(buttons, 1, 1);
    connect(m_accept, &QPushButton::clicked, this, &OperationWizard::acceptChoice);
    connect(m_reject, &QPushButton::clicked, this, &QWidget::close);

    const QList<QAbstractButton*> systems = m_systemGroup->buttons();
    if (workCoordinateSystemName.isEmpty()) {
        if (!systems.isEmpty())
            m_workCoordinateSystem = systems.first()->property(kSystemNameProperty).toString();
    } else {
        // Checking the match unchecks the first box, since the group is exclusive. The name is
        // stored by hand because setChecked does not emit buttonClicked, the signal that otherwise
        // stores it.
        for (QAbstractButton* box : systems) {
            if (box->property(kSystemNameProperty).toString() == workCoordinateSystemName) {
                box->setChecked(true);
                m_workCoordinateSystem = workCoordinateSystemName;
            }
        }
    }
}

QWidget* OperationWizard::buildKindColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    m_kindGroup = new QButtonGroup(column);
    m_kindGroup->setExclusive(true);
    struct Kind
    {
        const char* key;
        const char* icon;
        int type;
    };
    // The order matters: the position becomes the button id and the number sent by sendType, so
    // DrillItem is reported as 1. The type value serves just to decide whether the box is enabled.
    const Kind kinds[] = {{"IsoItem", ":/Icon/iso.png", VESK::IsoItemType},
                          {"DrillItem", ":/Icon/Drill.jpg", VESK::DrillItemType},
                          {"RecItem", ":/Icon/tenon.png", VESK::RecItemType}};
    int id = 0;
    for (const Kind& kind : kinds) {
        auto* box = new QCheckBox(text(kind.key), column);
        box->setIcon(QIcon(QLatin1String(kind.icon)));
        box->setIconSize(QSize(25, 25));
        // A kind this program cannot make is not offered.
        box->setEnabled(kind.type == VESK::IsoItemType || ItemKinds::IsRegistered(kind.type));
        m_kindGroup->addButton(box, id++);
        layout->addWidget(box);
    }
    // Agrees with m_kind, which starts at 0; idClicked is not emitted for this check.
    m_kindGroup->button(0)->setChecked(true);
    layout->addItem(verticalSpacer());
    connect(m_kindGroup, &QButtonGroup::idClicked, this, [this](int kind) { m_kind = kind; });
    return column;
}

QWidget* OperationWizard::buildSystemColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    m_systemGroup = new QButtonGroup(column);
    m_systemGroup->setExclusive(true);
    int id = 0;
    for (const workCoordinateSystemStruct* system :
         ConfigReader::getInstance()->GetUserCoordinateSystems()) {
        // The user sees the nickname, while the name is what gets compared and reported.
        auto* box = new QCheckBox(system->nickName, column);
        box->setProperty(kSystemNameProperty, system->name);
        m_systemGroup->addButton(box, id++);
        layout->addWidget(box);
    }
    // Without configured systems there is no button 0, and the chosen name stays empty.
    if (QAbstractButton* first = m_systemGroup->button(0))
        first->setChecked(true);
    layout->addItem(verticalSpacer());
    connect(m_systemGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            [this](QAbstractButton* box) {
                m_workCoordinateSystem = box->property(kSystemNameProperty).toString();
            });
    return column;
}

void OperationWizard::acceptChoice()
{
    // Closed first: what the choice opens (the import window, a message about the new item) comes
    // up over the windows that stay, never as the wizard's, which goes once it is closed.
    close();
    // The members can still be read here: even a widget set to delete itself on close is deleted
    // later, from the event loop.
    emit sendType(m_kind, m_workCoordinateSystem);
}

void OperationWizard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else if (event->key() == Qt::Key_Enter) // the keypad's Enter; the main Return is Key_Return
        m_accept->click();
    QWidget::keyPressEvent(event);
}

void OperationWizard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window goes to the mouse first and is fitted afterwards, since near a screen edge the
    // move alone could put part of it outside.
    move(QCursor::pos());
    WindowPlacement::FitOnScreen(this);
}
