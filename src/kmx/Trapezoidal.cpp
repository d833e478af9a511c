/*
 * Turns a piece of a path into a duration, or into phases on a timeline, by way of a squared speed
 * cap and an acceleration per element. Describe reads the path once into m_items, Share derives
 * m_caps and m_rates from them for one split of the acceleration, and Run computes junction speeds
 * and time from those two. ChooseShare repeats the last two steps for several splits and leaves
 * the fastest one's caps and rates in the members, where Time's final Run picks them up. These
 * vectors are scratch space reused between calls, so one timer must not be used by two threads at
 * once.
 */
#include "Trapezoidal.h"

#include "Limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KMX {

// Settings are held by reference and must outlive the timer. The scratch vectors get their size
// only here, so a path may not have more columns than axisVelocity has entries.
TrapezoidalTimer::TrapezoidalTimer(const Settings& settings)
    : m_settings(settings), m_tangent(settings.axisVelocity.size()),
      m_curvature(settings.axisVelocity.size())
{
}

void TrapezoidalTimer::Describe(const Path& path, const Piece& piece)
{
    const std::size_t n = path.Columns();
    m_items.clear();
    m_items.reserve(piece.lastElement - piece.firstElement);
    for (std::size_t e = piece.firstElement; e < piece.lastElement; ++e) {
        const Element& element = path.At(e);
        Item item;
        item.element = std::uint32_t(e);
        item.length = element.length;
        if (element.kind == ElementKind::Line) {
            const double* direction = path.Line().Direction(element.index);
            item.cap = LineSpeedCap(m_settings, direction, n);
            item.rate = LineRate(m_settings, direction, n);
        } else {
            const BlendShape& shape = path.Blend(element);
            item.blend = true;
            shape.MaxAbsTangent(0.0, element.length, m_tangent.data());
            shape.MaxAbsCurvature(m_curvature.data());
            item.cap = StretchSpeedCap(m_settings, m_tangent.data(), 1.0, n);
            item.rate = std::min(kUnbounded, m_settings.pathAcceleration);
            item.turnCap = kUnbounded;
            for (std::size_t i = 0; i < n; ++i) {
                const double limit = m_settings.axisAcceleration[i];
                // An axis with a zero tangent or curvature sets no bound, and skipping it avoids a
                // division by zero. With a limit of 1000, a tangent of 0.5 allows a rate of 2000
                // and a curvature of 0.1 a squared speed of 10000.
                if (m_tangent[i] > 0.0)
                    item.rate = std::min(item.rate, limit / m_tangent[i]);
                if (m_curvature[i] > 0.0)
                    item.turnCap = std::min(item.turnCap, limit / m_curvature[i]);
            }
        }
        m_items.push_back(item);
    }
    // A blend between two lines at least as long as itself can leave the changes of speed to
    // them and give the turn all of the acceleration.
    for (std::size_t k = 0; k < m_items.size(); ++k) {
        Item& item = m_items[k];
        // The first and last items lack a neighbour on one side. They also touch a standstill,
        // which a blend without acceleration could not leave or reach.
        if (!item.blend || k == 0 || k + 1 == m_items.size())
            continue;
        const Item& before = m_items[k - 1];
        const Item& after = m_items[k + 1];
        item.betweenLongLines = !before.blend && !after.blend && before.length >= item.length &&
                                after.length >= item.length;
    }
}

void TrapezoidalTimer::Share(double lambda, bool mixed)
{
    m_caps.resize(m_items.size());
    m_rates.resize(m_items.size());
    for (std::size_t k = 0; k < m_items.size(); ++k) {
        const Item& item = m_items[k];
        if (!item.blend) {
            m_caps[k] = item.cap;
            m_rates[k] = item.rate;
            continue;
        }
        // Mixed ignores lambda. A share of 1 makes the blend's rate zero, so its speed is constant
        // and the lines around it do the braking and accelerating.
        const double share = mixed ? (item.betweenLongLines ? 1.0 : 0.5) : lambda;
        m_caps[k] = std::min(item.cap, share * item.turnCap);
        // With a turnCap of 800 and a rate of 400, a lambda of 0.125 gives a cap of at most 100
        // and a rate of 350, while 0.875 gives at most 700 and 50.
        m_rates[k] = (1.0 - share) * item.rate;
    }
}

// Junction speeds: backward from rest at the end, each junction no faster than both of its
// elements allow and than the rest can still brake from; then forward from rest.
double TrapezoidalTimer::Run(Timeline* timeline)
{
    // Bounds and x are squared speeds, which change by 2 * rate * length over an element: from
    // rest, a rate of 100 over a length of 2 reaches 400, a speed of 20. An empty piece takes no
    // time.
    const std::size_t count = m_items.size();
    m_bounds.resize(count + 1);
    m_bounds[count] = 0.0;
    for (std::size_t j = count; j-- > 0;) {
        const double junction = j == 0 ? 0.0 : std::min(m_caps[j - 1], m_caps[j]);
        m_bounds[j] = std::min(junction, m_bounds[j + 1] + 2.0 * m_rates[j] * m_items[j].length);
    }
    double x = 0.0;
    double total = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        // Lowering x below its bound cannot break the braking limit, because the backward pass
        // already kept m_bounds[k] within reach of m_bounds[k + 1].
        const double next = std::min(m_bounds[k + 1], x + 2.0 * m_rates[k] * m_items[k].length);
        if (timeline)
            total += timeline->AddProfile(m_items[k].element, 0.0, m_items[k].length, x, next,
                                          m_caps[k], m_rates[k]);
        else
            total += Profile(m_items[k].length, x, next, m_caps[k], m_rates[k]).Duration();
        x = next;
    }
    return total;
}

double TrapezoidalTimer::ChooseShare(const Path& path, const Piece& piece)
{
    Describe(path, piece);
    const bool anyBlend =
        std::any_of(m_items.begin(), m_items.end(), [](const Item& item) { return item.blend; });
    // Without blends the share changes nothing, so one run is enough.
    if (!anyBlend) {
        Share(0.0, false);
        return Run(nullptr);
    }
    struct Choice
    {
        double lambda;
        bool mixed;
    };
    static const Choice choices[] = {{0.125, false}, {0.5, false}, {0.875, false}, {0.5, true}};
    Choice best = choices[0];
    double bestTime = std::numeric_limits<double>::infinity();
    for (const Choice& choice : choices) {
        Share(choice.lambda, choice.mixed);
        const double time = Run(nullptr);
        // The strict comparison lets the earlier choice win a tie.
        if (time < bestTime) {
            bestTime = time;
            best = choice;
        }
    }
    // The members still hold the last choice tried, so the winner's caps and rates are set again
    // for a Run that follows.
    Share(best.lambda, best.mixed);
    return bestTime;
}

double TrapezoidalTimer::Duration(const Path& path, const Piece& piece)
{
    const double duration = ChooseShare(path, piece);
    // A long piece's items (tens of bytes an element) are let go while the rest of it is
    // timed: Time describes the piece again.
    if (m_items.size() >= kKeptItems) {
        // Swapping with an empty vector frees the memory, which clear() would keep. m_tangent and
        // m_curvature stay, since only the constructor sizes them.
        std::vector<Item>().swap(m_items);
        for (std::vector<double>* values : {&m_caps, &m_rates, &m_bounds})
            std::vector<double>().swap(*values);
    }
    return duration;
}

double TrapezoidalTimer::Time(const Path& path, const Piece& piece, Timeline& timeline)
{
    ChooseShare(path, piece);
    return Run(&timeline);
}

} // namespace KMX
