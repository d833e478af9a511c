#pragma once
#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class UserTopItem;

namespace VESK {

class HeaderTailManager;

// The editor of a top item's header and tail lines: per chain of the top item, one field per
// axis for the header (where the chain's program starts) and one for the tail (where it ends).
// "Optimal" takes the first and last lines of the chain's items raised on the chain's third axis,
// "Reset" the machine's home line, "Apply" writes the fields into the record, "Ok" applies and
// closes. Changes go straight into the record; there is no undo.
//
// One process-wide window (getInstance), made on first use without parent and never deleted; it
// edits the records of the top item it was last opened for and lets go of them when that top
// item goes. The line functions are static so that they are tested without a window.
class HeaderTailEditor : public QWidget
{
    Q_OBJECT
public:
    static HeaderTailEditor* getInstance();
    // The editor when it was made, else null.
    static HeaderTailEditor* existingInstance();

    // Refreshes the top item's records, shows its chains and the first chain's lines.
    void Open(UserTopItem* top);
    // The records are going (their top item dies): the editor lets go of them and hides.
    void Forget(const HeaderTailManager* manager);
    HeaderTailManager* Manager() const { return m_manager; }

    void InitialLayout();
    // One line edit per axis of the chain (property "id" the axis id), filled from the header
    // (header true) or the tail of the chain's record.
    QWidget* CreateAxisEditors(const QString& chain, bool header);
    // Each line edit of the panel whose "id" lies in 1 .. values.size() gets the value at that
    // position (6 significant digits).
    static void FillAxisEditors(const std::vector<double>& values, QWidget* panel);
    // Raises the word of the chain's third axis (id 3) in the line by amount when the result stays
    // within that axis's limits; otherwise the line stays.
    static void ShiftAxisInLine(QString& line, const QString& chain, double amount);
    // "G1 " + "<letter><value, 3 decimals>" per axis field of the panel in axis-id order, without
    // blanks between them, + "F<rapid feed>".
    static QString BuildLine(const QString& chain, QWidget* panel);

    QComboBox* ChainBox() const { return m_chains; }
    QWidget* HeaderPanel() const { return m_headerPanel; }
    QWidget* TailPanel() const { return m_tailPanel; }
    QButtonGroup* Buttons() const { return m_buttons; }

public slots:
    // 0 "Optimal", 1 "Reset", 2 "Apply", 3 "Ok".
    void HandleButtonGroupClick(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    HeaderTailEditor();
    void rebuildPanels();

    HeaderTailManager* m_manager = nullptr;
    QFormLayout* m_form = nullptr;
    QComboBox* m_chains = nullptr;
    QHBoxLayout* m_row = nullptr;
    QGroupBox* m_headerBox = nullptr;
    QWidget* m_headerPanel = nullptr;
    QGroupBox* m_tailBox = nullptr;
    QWidget* m_tailPanel = nullptr;
    QButtonGroup* m_buttons = nullptr;
};

} // namespace VESK
