/*
 * Joins the end of one item's code to the start of the next with a curve sampled through a few
 * editable points. The points are kept in user coordinates, each value at the place of its axis id
 * less one, while the neighbours' lines and the finished code are in machine coordinates.
 * BuildCurve and updateHeaderTailIsoCode take the end lines and the tool from the neighbours and
 * bring the ends back through the inverse transformation; the setters change points directly. Each
 * of them then asks RegenerationBatch for new code, and doIt samples the points, transforms them
 * forward and stores the result with its playing time.
 */
#include "CurveItem.h"

#include "ConverterMessages.h"
#include "CurveInterpolator.h"
#include "ExtractAxisValues.h"
#include "ItemCodeText.h"
#include "ItemJson.h"
#include "ItemSceneLinks.h"
#include "JobServices.h"
#include "JsonMembers.h"
#include "ParaReader.h"
#include "Prompts.h"
#include "ToolData.h"
#include "Transform.h"
#include "UserTopItem.h"
#include "multiThreadedTimeOptimal.h"
#include "readConfig.h"

#include <QDebug>

#include <cmath>

namespace VESK {

namespace {

// Used both for the saved points' text and for the generated code, so the two carry the same feed;
// 0 when the configuration has no interpolation parameters.
double rapidFeed()
{
    const interpolationParametersStruct* interpolation =
        ConfigReader::getInstance()->GetInterpolationParameters();
    return interpolation ? interpolation->rapidThreshold : 0.0;
}

// The direction of the chain's axis of an id: (0, 0, 0) when the chain has none.
SbVec3f axisDirection(const QMap<int, QChar>& axes, int id)
{
    const numericalAxisStruct* axis =
        axes.contains(id) ? ConfigReader::getInstance()->GetNumericalAxis(axes.value(id)) : nullptr;
    return axis ? StringToSbVec3f(axis->direction) : SbVec3f(0, 0, 0);
}

// A place the point does not have reads as 0, so points of a chain without rotary axes can be
// asked for places 3 and 4. The place must not be negative.
double valueAt(const CurveItem::Point& point, int place)
{
    return place < point.size() ? point[place] : 0.0;
}

// How far along the old rotary spans a point stands: the larger share of the fourth and the
// fifth axis, an axis without span counting 0.
double spanShare(const CurveItem::Point& p, const CurveItem::Point& oldStart,
                 const CurveItem::Point& oldEnd)
{
    double share = 0;
    for (int place : {3, 4}) {
        const double span = valueAt(oldEnd, place) - valueAt(oldStart, place);
        // Measured back from the old end: 1 at the old start, 0 at the old end. With a span from 0
        // to 90, a point at 30 gives (90 - 30) / 90 = 2/3.
        if (span != 0)
            share = std::max(share, std::fabs((valueAt(oldEnd, place) - valueAt(p, place)) / span));
    }
    return share;
}

} // namespace

CurveItem::CurveItem(QTreeWidgetItem* parent) : CodeManagerItem(parent, CurveItemType) {}

// Reads the setting anew at each call, so a changed count takes effect with the next generation. A
// value out of range is moved to the nearer bound and logged rather than refused.
qint64 CurveItem::SampleCount()
{
    const qint64 count = Settings::CurveSampleCount(ParaReader());
    const qint64 bounded =
        qBound<qint64>(CurveInterpolator::kMinSamples, count, CurveInterpolator::kMaxSamples);
    if (bounded != count)
        qWarning() << "StatusPreProcessing/CurveSampleCount" << count << "is outside"
                   << CurveInterpolator::kMinSamples << "to" << CurveInterpolator::kMaxSamples
                   << "; curves are made of" << bounded << "samples";
    return bounded;
}

// Reads code into points whose index is the axis id less one, whatever ids the chain has. The rows
// come with one column per axis in ascending id order. With the ids 1, 2, 3 and 5, the row 10 20
// 30 90 becomes 10 20 30 0 90, so the fifth axis stays at place 4, where the rotary steps look for
// it.
QVector<CurveItem::Point> CurveItem::placedRows(const QString& code) const
{
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(Chain, false);
    const QList<int> ids = axes.keys();
    const int places = ids.isEmpty() ? 0 : std::max(0, ids.last());
    const WaypointList rows = ExtractAxisValuesFromIsoCode(Chain, code, TopAuxiliaryAxis());
    QVector<Point> points;
    points.reserve(int(rows.size()));
    for (const WaypointRow& row : rows) {
        // A chain of the ids 1 to n keeps its rows as they are (an auxiliary value included).
        if (places == ids.size()) {
            points.append(Point(row.begin(), row.end()));
            continue;
        }
        Point point(places, 0.0);
        // Columns beyond the chain's axes are dropped here, and an id below 1 is skipped because
        // it would index before the point's start.
        for (int column = 0; column < ids.size() && column < int(row.size()); ++column)
            if (ids[column] >= 1)
                point[ids[column] - 1] = row[std::size_t(column)];
        points.append(point);
    }
    return points;
}

// The chain has to be settled before the points are read, since their text is split by that
// chain's axes. Without a top item the name, tool, speed and any given chain are already taken
// over, but points, method and check state stay as they were.
void CurveItem::Set(const QJsonObject& object)
{
    Name = JsonText(object, QStringLiteral("itemName"));
    UserCoordiSystemId = object.value(QStringLiteral("userCoordinateSystemId")).toInt();
    SetOwnTool(ItemJson::ToolRecord(object.value(QStringLiteral("tool"))));
    ItemRpm = object.value(QStringLiteral("itemRPM")).toDouble();
    const QString chain = JsonText(object, QStringLiteral("chain"));
    if (!chain.isEmpty())
        Chain = chain;
    const UserTopItem* top = TopItem();
    if (!top) {
        qWarning() << "parent is nullptr";
        return;
    }
    // An object without a chain: the curve runs on its top item's.
    if (Chain.isEmpty())
        Chain = top->GetChain();
    throughPoints = placedRows(JsonText(object, QStringLiteral("throughPoints")));
    method = object.value(QStringLiteral("method")).toInt();
    setCheckState(CheckColumn,
                  object.value(QStringLiteral("checkState")).toInt() ? Qt::Checked : Qt::Unchecked);
    setData(CheckColumn, Qt::UserRole, Name);
    InitialTypeNameAndIcon();
}

QJsonObject CurveItem::ToJsonObject() const
{
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(Chain, false);
    QJsonObject object;
    object.insert(QStringLiteral("itemName"), Name);
    object.insert(QStringLiteral("userCoordinateSystemId"), UserCoordiSystemId);
    object.insert(QStringLiteral("tool"), Tool ? Tool->ToJsonObject() : QJsonObject());
    object.insert(QStringLiteral("itemRPM"), ItemRpm);
    object.insert(QStringLiteral("checkState"), IsEnabled());
    // Saved as code text with the chain's axis letters, which Set reads back through placedRows.
    object.insert(QStringLiteral("throughPoints"),
                  CurveInterpolator::PointsText(throughPoints, axes, rapidFeed()));
    object.insert(QStringLiteral("chain"), Chain);
    object.insert(QStringLiteral("method"), method);
    object.insert(QStringLiteral("type"), int(CurveItemType));
    return object;
}

void CurveItem::takeNeighbourTool(const CodeManagerItem& neighbour)
{
    // A neighbour's own record is copied: the curve must never point into another item.
    TakeToolOf(neighbour);
}

// Starts the curve afresh between its present neighbours, replacing whatever points it had. True
// means that regeneration was asked for, not that it gave code; false comes only from a missing
// top item.
bool CurveItem::BuildCurve()
{
    UserTopItem* top = TopItem();
    if (!top)
        return false;
    const CodeManagerItem* previous = GetPreviousItem();
    const CodeManagerItem* next = GetNextItem();
    headerLine =
        previous ? ItemCodeText::LastLine(previous->LeadOut) : top->GetChainFirstPoint(Chain);
    tailLine = next ? ItemCodeText::FirstLine(next->LeadIn) : top->GetChainLastPoint(Chain);
    // The next item's tool wins, with its coordinate system and speed; the previous item is used
    // only when there is no next one or it has no tool.
    if (next && next->Tool) {
        takeNeighbourTool(*next);
        UserCoordiSystemId = next->UserCoordiSystemId;
        ItemRpm = next->ItemRpm;
    } else if (previous) {
        takeNeighbourTool(*previous);
        UserCoordiSystemId = previous->UserCoordiSystemId;
        ItemRpm = previous->ItemRpm;
    } else {
        // Nothing to take the tool from: the curve keeps its own default record.
        UserCoordiSystemId = -1;
    }
    // Has to follow the choice of tool and coordinate system and come before the ends are
    // computed: the inverse transformation uses both.
    UpdateUserCoordinate();
    const QStringList ends = ItemCodeText::NonEmptyLines(userCoordinateEnds());
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(Chain, false);
    const CurveInterpolator interpolator(axes);
    // With no usable ends both arguments are empty strings; the test is needed because last() must
    // not be called on an empty list.
    throughPoints =
        interpolator.InitialThroughPoints(ends.value(0), ends.isEmpty() ? QString() : ends.last(),
                                          axisDirection(axes, 4), axisDirection(axes, 5));
    RegenerationBatch::Regenerate(this);
    return true;
}

// The counterpart of the forward step in doIt, made with the same tool, coordinates and chain. If
// one side's arguments change, the other's must too, or the curve no longer meets its neighbours.
// Empty when no operator could be made.
QString CurveItem::userCoordinateEnds()
{
    const UserTopItem* top = TopItem();
    const std::shared_ptr<TransformationOperator> inverse = TransformationOperator::Create(
        Tool, 0.0, UserCoordi, Chain, top ? top->GetWorkCoordinateSystemName() : WCSName,
        TransformationOperator::Inverse);
    return inverse ? inverse->TransformIsoCode(headerLine + QLatin1Char('\n') + tailLine)
                   : QString();
}

void CurveItem::doIt()
{
    // Cleared first, so that each early return leaves the curve marked as without code and
    // SetThroughPoint refuses moves.
    codeReady = false;
    UserTopItem* top = TopItem();
    if (!top)
        return;
    CurveInterpolator interpolator(ConfigReader::getInstance()->GetAxisMap(Chain, false));
    interpolator.feed = float(rapidFeed());
    interpolator.SetControlPoints(throughPoints, SampleCount());
    const QString workCode = interpolator.ToCode();
    if (workCode.isEmpty()) {
        const QString why = QStringLiteral("Cannot generate Iso code:\nMay be this file from "
                                           "different machine.the chain is difference\nDelete "
                                           "and Redo CurveItem.");
        Prompts::Information(nullptr, QStringLiteral("Computer"), why, QMessageBox::Ok,
                             QStringLiteral(":/Icon/Logo.png"));
        // Empties the code of the run before, so that a failed curve does not keep a path that no
        // longer fits its points.
        SetCode(QString(), QString(), QString(), QString());
        SetFailureMessage(why);
        UpdateItemText();
        return;
    }
    UpdateUserCoordinate();
    const std::shared_ptr<TransformationOperator> forward = TransformationOperator::Create(
        Tool, 0.0, UserCoordi, Chain, top->GetWorkCoordinateSystemName(),
        TransformationOperator::Forward);
    const QString machineCode = forward ? forward->TransformIsoCode(workCode) : QString();
    // The lead-in and lead-out are the first and last line of the same code, which stays whole in
    // IsoCode. Neighbouring curves read these two lines to find where they have to connect.
    SetCode(ItemCodeText::FirstLine(machineCode), ItemCodeText::LastLine(machineCode), machineCode,
            workCode);
    // No return here: time and label are still brought up to date, and codeReady stays false
    // because the code is empty.
    if (machineCode.isEmpty()) {
        // The tool tip could not be placed on the curve's points on its chain.
        SetFailureMessage(NoCodeMessage(false));
        HandleIsoCode::ConverterMessages::ItemFailed(FailureMessage(), ShownLabel(DisplayName));
    }
    UpdateTime();
    UpdateItemText();
    codeReady = !IsoCode.isEmpty();
}

// Takes each line of the time-optimal code as one interpolation period. With an interpolationTime
// of 4 and 999 line feeds, the time is 0.004 * 1000 = 4. Without interpolation parameters the
// period, and so the time, is 0.
void CurveItem::UpdateTime()
{
    const UserTopItem* top = TopItem();
    if (!top)
        return;
    const QString optimised =
        TimeOptimalIsoCode(LeadIn + QLatin1Char('\n') + IsoCode + QLatin1Char('\n') + LeadOut,
                           Chain, TopAuxiliaryAxis(), 1.0, false);
    const interpolationParametersStruct* interpolation =
        ConfigReader::getInstance()->GetInterpolationParameters();
    const float period = interpolation ? float(interpolation->interpolationTime) * 0.001f : 0.0f;
    Time = double(period * float(ItemCodeText::CountLineFeeds(optimised) + 1));
}

// Refits an existing curve to changed neighbours: the ends are replaced, the points between keep
// their linear positions and have their rotary values rescaled. Unlike BuildCurve it uses the home
// position where a neighbour is missing, and leaves the coordinate system id and speed alone.
void CurveItem::updateHeaderTailIsoCode()
{
    const QString home = ConfigReader::getInstance()->GetHomePositionCode(Chain);
    const CodeManagerItem* next = GetNextItem();
    const CodeManagerItem* previous = GetPreviousItem();
    tailLine = next ? ItemCodeText::FirstLine(next->LeadIn) : home;
    if (next)
        takeNeighbourTool(*next);
    headerLine = previous ? ItemCodeText::LastLine(previous->LeadOut) : home;
    if (previous && !next)
        takeNeighbourTool(*previous);
    if (!TopItem())
        return;
    UpdateUserCoordinate();
    const QVector<Point> ends = placedRows(userCoordinateEnds());
    // Without new ends, or without an old start and end to measure against, nothing can be
    // rescaled; the code is made again from the points as they are.
    if (ends.isEmpty() || throughPoints.size() < 2) {
        RegenerationBatch::RegenerateAgain(this);
        return;
    }
    const Point oldStart = throughPoints.first();
    const Point oldEnd = throughPoints.last();
    const Point& start = ends.first();
    const Point& end = ends.last();
    const int last = throughPoints.size() - 1;
    for (int i = 1; i < last; ++i) {
        Point& p = throughPoints[i];
        // Computed once, before either rotary value is changed: it reads both of them from the
        // point, so a second call after the first assignment would mix old and new angles.
        const double share = spanShare(p, oldStart, oldEnd);
        for (int place : {3, 4})
            if (place < p.size())
                p[place] = (1 - share) * (valueAt(end, place) - valueAt(start, place)) +
                           valueAt(start, place);
    }
    throughPoints.first() = start;
    throughPoints.last() = end;
    RegenerationBatch::RegenerateAgain(this);
}

// Moves one point in user coordinates and keeps its rotary values. Ignored for an index out of
// range and while the last run left no code.
void CurveItem::SetThroughPoint(int index, const SbVec3f& position)
{
    if (!codeReady || index < 0 || index >= throughPoints.size())
        return;
    Point& point = throughPoints[index];
    if (point.size() < 3)
        point.resize(3);
    for (int i = 0; i < 3; ++i)
        point[i] = double(position[i]);
    RegenerationBatch::Regenerate(this);
}

// Replaces the whole row without asking for codeReady, so a curve that failed can still be given
// new points.
void CurveItem::SetThroughPoints(const QVector<Point>& points)
{
    throughPoints = points;
    RegenerationBatch::Regenerate(this);
}

void CurveItem::ClearPointDragger()
{
    ItemSceneLinks::ClearPointDragger(this);
}

// One position for each point in the same order, so an index into the result fits SetThroughPoint.
// Missing coordinates read as 0.
QVector<SbVec3f> CurveItem::GetThroughPointPositions() const
{
    QVector<SbVec3f> positions;
    positions.reserve(throughPoints.size());
    for (const Point& point : throughPoints)
        positions.append(
            SbVec3f(float(valueAt(point, 0)), float(valueAt(point, 1)), float(valueAt(point, 2))));
    return positions;
}

void CurveItem::OpenEditor()
{
    // Refreshed before the editor opens, so that it starts from the current ids.
    UpdateUserCoordinateSystemIds();
    JobServices::OpenEditor(this);
}

} // namespace VESK
