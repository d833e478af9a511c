#pragma once
#include <QColor>
#include <QLabel>
#include <QWidget>

class QLineEdit;
class QPropertyAnimation;
class QPushButton;

// The round status lamp of a spindle: green and slowly breathing while the spindle runs, red when
// it is stopped, yellow after a check, steady green after Reset. Owned by its Qt parent (the
// spindle's status row); it owns its animation.
class breathingLight : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ getOpacity WRITE setOpacity)

public:
    explicit breathingLight(QWidget* parent = nullptr);

    qreal getOpacity() const { return opacity; }
    void setOpacity(qreal value);

    void SetRunning();
    void SetStopped();
    void SetCheck();
    void SetReset();

    QColor CurrentColor() const { return currentColor; }
    QPropertyAnimation* Animation() const { return animation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor greenColor = Qt::green;
    QColor redColor = Qt::red;
    QColor yellowColor = Qt::yellow;
    QColor currentColor = Qt::red;
    qreal opacity = 1.0;
    QPropertyAnimation* animation = nullptr;
};

// One row of the spindle panel: the spindle's name and number, the mounted tool's number, length
// and diameter, the speed, and the status lamp with its Reset button. Made without a parent by
// its spindle; the spindle panel that places it becomes its Qt parent (until then the spindle
// deletes it with itself).
class SpindleStatusWidget : public QWidget
{
public:
    // The argument is not used: the panel places the row.
    explicit SpindleStatusWidget(QWidget* parent = nullptr);

    QLineEdit* nameEdit = nullptr;
    QLineEdit* idEdit = nullptr;
    QLineEdit* toolNoEdit = nullptr;
    QLineEdit* toolLenEdit = nullptr;
    QLineEdit* toolDiaEdit = nullptr;
    QLineEdit* rpmEdit = nullptr;
    breathingLight* lamp = nullptr;
    QPushButton* resetButton = nullptr;
};
