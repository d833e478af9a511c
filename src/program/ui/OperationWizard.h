#pragma once
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

// The small window in which the user chooses what to add to the job (0 the multi-file ISO
// import, 1 a drill item, 2 a rectangular spiral item) and under which work coordinate system of
// the machine, reported by sendType. The program tree opens it on a double click into its empty
// space; what is made of the choice is the tree's business.
//
// Owned by its opener (a Qt parent, the program tree); it closes after Accept or Reject.
class OperationWizard : public QWidget
{
    Q_OBJECT
public:
    // The work coordinate system whose name is given is chosen (an unknown name chooses none,
    // though the first box stays shown checked); with an empty name the first one is.
    explicit OperationWizard(const QString& workCoordinateSystemName, QWidget* parent = nullptr);

    int SelectedKind() const { return m_kind; }
    QString SelectedWorkCoordinateSystem() const { return m_workCoordinateSystem; }
    QButtonGroup* KindGroup() const { return m_kindGroup; }
    QButtonGroup* WorkCoordinateSystemGroup() const { return m_systemGroup; }
    QPushButton* AcceptButton() const { return m_accept; }
    QPushButton* RejectButton() const { return m_reject; }

signals:
    void sendType(int type, QString WcsName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildKindColumn();
    QWidget* buildSystemColumn();
    void acceptChoice();

    QButtonGroup* m_kindGroup = nullptr;
    QButtonGroup* m_systemGroup = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_reject = nullptr;
    int m_kind = 0;
    QString m_workCoordinateSystem;
};
