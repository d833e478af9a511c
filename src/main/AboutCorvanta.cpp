/*
 * The constructor leaves the dialog empty; InitialWidget reads the interface language once, takes
 * the matching set of texts and stacks the parts from top to bottom: header, version, welcome with
 * contact, agent, warning. The texts and the agent's time limit come from static functions that
 * need no dialog. The agent part is built in every case but joins the layout only while its time
 * limit has not passed, and ShowsAgent reads the result back from the layout.
 */
#include "AboutCorvanta.h"

#include "Clock.h"
#include "LanguageReader.h"
#include "ParaReader.h"
#include "SoftwareVersion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The maker's contact details are placeholders until the product has its own.
const char* const kPhone = "+00 000 0000 0000";
const char* const kMail = "support@example.com";
const char* const kWeb = "www.example.com";

// The parent given here owns the label; the caller still has to add it to a layout.
QLabel* label(const QString& text, const char* styleSheet, QWidget* parent)
{
    auto* widget = new QLabel(text, parent);
    widget->setAlignment(Qt::AlignLeft);
    widget->setStyleSheet(QLatin1String(styleSheet));
    widget->setWordWrap(true);
    return widget;
}

// Gives four lines: the request, then phone, mail and web, each caption directly followed by its
// value. No blank is inserted, so a caption brings its own separator: "Telephone: " ends in a
// space, while the Chinese captions end in a full-width colon.
QString contact(const char* request, const char* phone, const char* mail, const char* web)
{
    return QString::fromUtf8(request) + QLatin1Char('\n') + QString::fromUtf8(phone) +
           QLatin1String(kPhone) + QLatin1Char('\n') + QString::fromUtf8(mail) +
           QLatin1String(kMail) + QLatin1Char('\n') + QString::fromUtf8(web) + QLatin1String(kWeb);
}

} // namespace

AboutCorvanta::AboutCorvanta(QWidget* parent) : QDialog(parent) {}

AboutCorvanta::Texts AboutCorvanta::TextsFor(const QString& language)
{
    // The comparison is exact, so "english" falls through to the Chinese texts. The braces fill
    // Texts by position (title, welcome, contact, version, warning); all five are strings, so a
    // swapped pair would still compile and show up in the wrong place.
    if (language == QLatin1String("English")) {
        return {QStringLiteral("Corvanta\nMulti-axis Optimization Simulation"),
                QStringLiteral("Welcome to use Corvanta multi-axis simulation optimization "
                               "software....."),
                contact("If a problem occurs while you work with the program, please contact "
                        "us:",
                        "Telephone: ", "E-mail: ", "Web: "),
                QStringLiteral("Version: %1"),
                QStringLiteral("Warning: this program is protected by copyright law and "
                               "international treaties. Copying or distributing it, or any part "
                               "of it, without permission may lead to civil and criminal "
                               "penalties.")};
    }
    // The setting's word is "Russia"; "Russian" would not match and would give the Chinese texts.
    if (language == QLatin1String("Russia")) {
        return {QString::fromUtf8("Corvanta\nПрограммное обеспечение для моделирования "
                                  "оптимизации многоосного обрабатывающего центра"),
                QString::fromUtf8("Добро пожаловать в использование программного "
                                  "обеспечения:Corvanta Multi-Axis Simulation Optimization....."),
                contact("Если при работе с программой возникнет проблема, свяжитесь с нами:",
                        "Телефон: ", "Эл. почта: ", "Сайт: "),
                QString::fromUtf8("Версия: %1"),
                QString::fromUtf8("Предупреждение: эта программа защищена законом об авторском "
                                  "праве и международными договорами. Копирование или "
                                  "распространение программы или любой её части без разрешения "
                                  "может повлечь гражданскую и уголовную ответственность.")};
    }
    // Being the fall-through, this return also serves an empty or unknown language name, so the
    // dialog is never without texts.
    return {QString::fromUtf8("Corvanta\n多轴加工中心优化仿真软件"),
            QString::fromUtf8("欢迎使用Corvanta多轴仿真优化软件....."),
            contact("使用本软件时如遇到问题，请与我们联系：", "电话：", "邮箱：", "网址："),
            QString::fromUtf8("版本：%1"),
            QString::fromUtf8("警告：本程序受著作权法和国际条约保护。未经许可复制或传播本程序或其"
                              "任何部分，可能承担民事和刑事责任。")};
}

// Takes no language: InitialWidget shows this same text whatever the interface language is.
QString AboutCorvanta::AgentContact()
{
    return QString::fromUtf8("Официальный представитель в России, Беларуси и Казахстане:\n"
                             "ООО «Пример»\n"
                             "Телефон: +7 000 000-00-00\n"
                             "Эл. почта: agent@example.com");
}

QDateTime AboutCorvanta::AgentShownUntil()
{
    return QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::LocalTime);
}

bool AboutCorvanta::IsAgentShown(const QDateTime& now)
{
    // The limit itself still counts: at exactly 00:00 local time on 1 October 2025 the answer is
    // true, one millisecond later it is false.
    return now <= AgentShownUntil();
}

void AboutCorvanta::InitialWidget()
{
    ParaReader reader;
    const Texts texts = TextsFor(reader.Text(QStringLiteral("MainInterface/Language")));
    setWindowTitle(VESK::Tr(QStringLiteral("Corvanta"), QStringLiteral("AboutMenu"),
                            QStringLiteral("AboutCorvanta")));
    // Call InitialWidget once per dialog: a widget holds one layout, and Qt does not install a
    // second over it.
    m_layout = new QVBoxLayout(this);

    m_header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(m_header);
    auto* logo = new QLabel(m_header);
    logo->setPixmap(QPixmap(QStringLiteral(":/Icon/Logo.png")));
    // The picture is stretched to fill the label, whose fixed size below decides the logo's
    // proportions, not the image's own.
    logo->setScaledContents(true);
    logo->setFixedSize(80, 75);
    logo->setStyleSheet(QStringLiteral("QLabel { margin-right: 10px; }"));
    logo->setAlignment(Qt::AlignLeft);
    headerLayout->addWidget(logo);
    m_headerTitle = label(texts.headerTitle,
                          "QLabel { margin-top: 10px; color: green; font-size: 24px; "
                          "font-weight: bold;}",
                          m_header);
    headerLayout->addWidget(m_headerTitle);
    m_layout->addWidget(m_header);

    // arg() puts the version in place of "%1", so the version text of every language must keep
    // that mark or the number would be missing.
    m_versionLabel =
        label(texts.version.arg(GetSoftwareVersion()), "QLabel { margin-top: 10px; }", this);
    m_layout->addWidget(m_versionLabel);

    m_contactAndWelcome = new QWidget(this);
    auto* contactLayout = new QVBoxLayout(m_contactAndWelcome);
    m_welcome = label(texts.welcome, "QLabel { margin-top: 10px; color: green; font-size: 16px; }",
                      m_contactAndWelcome);
    m_contact = label(texts.contact, "QLabel { margin-top: 10px; }", m_contactAndWelcome);
    contactLayout->addWidget(m_welcome);
    contactLayout->addWidget(m_contact);
    m_layout->addWidget(m_contactAndWelcome);

    // Built even when it will not be shown, so AgentLabel() is not null after this method.
    m_agent = new QWidget(this);
    auto* agentLayout = new QVBoxLayout(m_agent);
    m_agentLabel = label(AgentContact(), "QLabel { margin-top: 10px; }", m_agent);
    agentLayout->addWidget(m_agentLabel);
    // The clock is read once, here; a dialog left open past the limit keeps the agent. Outside the
    // layout the part is still a child of the dialog and would appear unplaced over the other
    // parts, hence the hide().
    if (IsAgentShown(Clock::Now()))
        m_layout->addWidget(m_agent);
    else
        m_agent->hide();

    m_warningLabel = label(texts.warning, "QLabel { margin-top: 10px; color: gray; }", this);
    m_layout->addWidget(m_warningLabel);
}

bool AboutCorvanta::ShowsAgent() const
{
    // The layout is asked rather than the visibility, because a child does not count as visible
    // until the dialog is shown. Before InitialWidget both pointers are null and the answer is
    // false; indexOf gives -1 for a widget that was not added.
    return m_layout && m_agent && m_layout->indexOf(m_agent) >= 0;
}
