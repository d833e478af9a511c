#pragma once
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class UserTopItem;

namespace VESK {
class PostProcessorConfigulation;
}

// What the job tree needs of the user post-processor: the output template's work coordinate
// systems, the program of a list of top items (the NC output, or the text for the code-line
// player), the template's element and the configuration with the entry and exit axis stages.
//
// One process-wide instance (Instance). The post-processor installs itself; until it does, the
// built-in one reads the configuration that data.ini names, offers no output template (so NC
// output files cannot be written) and makes the player's text as a plain concatenation of the
// top items' programs (see PlayProgram.h).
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
    // Whether NC output files can be made at all (an output template can be chosen).
    virtual bool CanWriteOutput() = 0;

    static JobPostProcessor& Instance();
    // Installs the post-processor (null brings the built-in one back, reading data.ini anew).
    static void Install(std::unique_ptr<JobPostProcessor> postProcessor);
};
