/*
 * Paints a breathing status lamp and lays out the form that carries it. The colour setters store a
 * colour, start or stop the animation and ask for a repaint; the running animation writes its
 * values through setOpacity, which repaints too. paintEvent then joins the two stored values,
 * colour and opacity, so neither path draws anything itself. The form makes its lamp before the
 * button, because the button's click is connected to it.
 */
#include "SpindleStatusWidget.h"

#include "JsonMembers.h"
#include "LanguageReader.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadialGradient>
#include <QSpacerItem>

breathingLight::breathingLight(QWidget* parent) : QLabel(parent)
{
    setFixedSize(20, 20);
    // The animation finds its target by the name "opacity", which must match the Q_PROPERTY;
    // otherwise its values would not reach setOpacity.
    animation = new QPropertyAnimation(this, "opacity", this);
    animation->setDuration(2000);
    // Each loop fades from 1.0 to 0.1 in 2000 ms and then jumps back to 1.0; with the easing curve
    // it stands at 0.55 after 1000 ms. The loop count of -1 repeats it until stop().
    animation->setStartValue(1.0);
    animation->setEndValue(0.1);
    animation->setLoopCount(-1);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
}

void breathingLight::setOpacity(qreal value)
{
    opacity = value;
    update();
}

void breathingLight::SetRunning()
{
    currentColor = greenColor;
    // A running lamp keeps breathing; only a stopped one starts again from full opacity.
    if (animation->state() != QAbstractAnimation::Running)
        animation->start();
    update();
}

void breathingLight::SetStopped()
{
    currentColor = redColor;
    animation->stop();
    update();
}

void breathingLight::SetCheck()
{
    currentColor = yellowColor;
    animation->stop();
    update();
}

void breathingLight::SetReset()
{
    currentColor = greenColor;
    animation->stop();
    update();
}

void breathingLight::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent runs, since only one painter
        // may be active on a widget at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        QRadialGradient gradient(width() / 2, height() / 2, width() / 2);
        gradient.setColorAt(0, currentColor.lighter(150));
        gradient.setColorAt(1, currentColor.darker(150));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(0, 0, width(), height());
    }
    QLabel::paintEvent(event);
}

SpindleStatusWidget::SpindleStatusWidget(QWidget*)
{
    const QJsonObject texts = VESK::LanguageReader::getInstance()->Group(
        QStringLiteral("SpindleStatusWidget"));
    auto* form = new QFormLayout(this);
    auto addRow = [&](const char* key) {
        auto* edit = new QLineEdit(this);
        edit->setFixedHeight(20);
        form->addRow(VESK::JsonText(texts, QString::fromLatin1(key)), edit);
        return edit;
    };
    nameEdit = addRow("Name");
    idEdit = addRow("Id");
    toolNoEdit = addRow("ToolNo");
    toolLenEdit = addRow("ToolLen");
    toolDiaEdit = addRow("ToolDia");
    rpmEdit = addRow("Rpm");

    auto* row = new QHBoxLayout;
    lamp = new breathingLight(this);
    lamp->SetStopped();
    row->addWidget(lamp);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Fixed));
    resetButton = new QPushButton(VESK::JsonText(texts, QStringLiteral("Reset")), this);
    row->addWidget(resetButton);
    form->addRow(VESK::JsonText(texts, QStringLiteral("State")), row);
    connect(resetButton, &QPushButton::clicked, lamp, &breathingLight::SetReset);
}
