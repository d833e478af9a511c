#pragma once
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QToolBar;
class QWidget;
class UserTopItem;

namespace VESK {
class PostProcessorConfigulation;
}

// What the job tree needs of the user post-processor: the output template's work coordinate
// systems, the program of a list of top items (the NC output, or the text for the code-line
// player), the template's element, the configuration with the entry and exit axis stages and the
// tool bar on which the user picks the template.
//
// One process-wide instance (Instance): the user post-processor of the G-code conversion
// (VESK::UserPostProcessor), reached through its process-wide object; tests install fakes.
class JobPostProcessor
{
public:
    virtual ~JobPostProcessor() = default;

    // The names of the work coordinate systems of the chosen output template, in its order.
    virtual QStringList GetCoordinateNames() = 0;
    // The program of the top items: for the player (playMode) or the NC output file.
    virtual QString GenerateIsoCode(const QVector<UserTopItem*>& topItems, bool playMode) = 0;
    // The chosen output template; a null element when there is none.
    virtual QDomElement GetCurrentConfigulation() = 0;
    virtual const VESK::PostProcessorConfigulation& Configulation() = 0;
    // Whether NC output files can be made at all.
    virtual bool CanWriteOutput() = 0;
    // Why the last GenerateIsoCode gave no program (an interface text); empty when it did not
    // refuse.
    virtual QString Refusal() { return QString(); }
    // The tool bar of output templates, made on the first call (the main window shows it); null
    // when the post-processor has none. It shows the first kMostTemplates templates; a file of
    // more is told to the user once.
    virtual QToolBar* GetToolBar() { return nullptr; }
    static constexpr int kMostTemplates = 100;

    static JobPostProcessor& Instance();
    // Installs the post-processor; null brings the user post-processor back, which then reads
    // its configuration file anew.
    static void Install(std::unique_ptr<JobPostProcessor> postProcessor);

    // Plays the top items' program in the code-line player; a refused program is told to the
    // user instead and the player is left alone.
    static void Play(const QVector<UserTopItem*>& topItems);
    // The warning that no output template is defined (or none is chosen).
    static void WarnNoTemplate(QWidget* parent);
};
