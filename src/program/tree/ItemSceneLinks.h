#pragma once
#include <QString>
#include <QStringList>

#include "TravelLimits.h"

#include <functional>
#include <memory>

class QWidget;
class TravelLimitJob;

namespace VESK {
class CodeManagerItem;
}

// The job tree's few calls into the machine scene for an item: its tool-path display under its
// user coordinate system and the travel-limit verdict of its code. Kept in one place, so that
// the items never reach into the scene's node classes themselves.
namespace ItemSceneLinks {

// Creates the item's path display under the user coordinate system of its id in its work
// coordinate system, or redraws the one it has.
void MapItemToNode(VESK::CodeManagerItem* item);
// Redraws the item's path display from its code.
void UpdatePathNode(VESK::CodeManagerItem* item);
// Takes the item's path display out of the user coordinate system it hangs in and forgets it.
void DetachPathNode(VESK::CodeManagerItem* item);
// Shows or hides the item's path (the row is checked or not).
void ShowPath(VESK::CodeManagerItem* item, bool shown);
// Takes the point dragger (and the sensor following it) off the item's path display.
void ClearPointDragger(VESK::CodeManagerItem* item);
// Highlights the path of the tree's current item: highlight colour and its waypoint markers.
void HighlightPath(VESK::CodeManagerItem* item, bool highlighted);

// True when some axis value of the texts, read for the chain, lies outside that axis's travel
// limits. The texts are read as one program, one after the other.
bool ExceedsTravelLimits(const QString& chain, const QStringList& texts);
// The same verdict as a job any threads can work on, later: the chain's limits are read from the
// machine description now, and the job holds the texts.
std::shared_ptr<TravelLimitJob> TravelLimitJobOf(const QString& chain, const QStringList& texts);
// Tests make the jobs' reading fail through this; an empty reader is the program's own.
void SetTravelLimitReaderForTesting(TravelLimitJob::PieceReader reader);
// Every axis whose travel limit the texts pass, read as one program to its end (on as many
// threads as the verdict), each with the whole range the texts ask of it; none when every value
// lies within its axis's limits. The chain's auxiliary axis is read too, as the verdict reads it.
QVector<AxisLimit> PassedTravelLimits(const QString& chain, const QStringList& texts);

// Loads a program into the code-line player the way every caller does it: the player is closed
// when it is shown, given the text, beforeShow runs, and the player is shown.
void LoadIntoPlayer(const QString& text, const std::function<void()>& beforeShow = {});

// An item editor closed: the code-line player showing its item goes too. Closing the player
// moves the machine home, so a player that is not shown is left as it is.
void ClosePlayer();

// Shows the travel-limit window of the item's code (its lead-in, program and lead-out) on its
// chain, a window of the parent's that goes when it is closed. A parent has one such window: a
// new check replaces the last one, in its place. For an item whose program could not be
// converted a box over the parent says that there is nothing to check.
void ShowTravelLimits(const VESK::CodeManagerItem& item, QWidget* parent);

} // namespace ItemSceneLinks
