#pragma once
// The level's board read off the window's picture, and the aims a player
// would choose from it. The board's place comes from the level screen's
// template ("Game/GameView": its "Content" rect, the bubble container hung
// from that rect's top edge, the launcher's "EmitPoint"); the cells' places
// from the board's hexagonal grid of 102.67-unit cells, odd rows shifted by
// half a cell; the bubbles' colours from the pixels at the cells' centres.

#include <optional>
#include <string>
#include <vector>

#include "template_rect.h"
#include "x_window.h"

namespace windowtest {

// One letter per cell as the level files write them: B P R G Y for the
// five colours, '.' for none.
char ColourOf(Rgb pixel);

class BoardView {
public:
    BoardView(const TemplateLayout& layout, WindowScale window);

    static constexpr int kColumns = 12;
    static constexpr int kMaxRows = 16;
    static int Columns(int row) { return row % 2 ? kColumns - 1 : kColumns; }

    // Board units (origin at the middle of the container's top edge, y up)
    // of a cell's centre, and of the launcher.
    static Point CellLocal(int row, int col);
    Point LauncherLocal() const { return emit_; }
    // Window pixels of a board point, with the container scrolled as it is
    // for a board of `rows` rows.
    Point ToWindow(Point local, int rows) const;
    Point LauncherInWindow() const;
    Point NextBubbleInWindow() const { return next_; }

    // The cells, `rows` of them written as in the level file.
    using Cells = std::vector<std::string>;
    // Reads the board down to its first empty row. The container's scroll
    // depends on the row count, so the picture is read again with the count
    // it gave until the two agree.
    Cells Read(const Image& image) const;
    char Launcher(const Image& image) const;
    char NextBubble(const Image& image) const;

private:
    Cells ReadWith(const Image& image, int rows) const;
    double Shift(int rows) const;

    WindowScale window_;
    Point top_;  // design point of the container's top middle, unscrolled
    double scale_ = 1;
    Point emit_;
    Point next_;
    double room_ = 0;  // the height the container keeps for rows before it scrolls
};

// The cells a shot straight from the launcher can reach, the group a shot
// there joins, and what would fall with it.
struct Aim {
    int row = -1;
    int col = -1;
    int popped = 0;   // the same-coloured group the shot completes (0: none pops)
    int dropped = 0;  // bubbles left hanging from nothing once it pops
};

// The best shot of `colour` at `cells` (most bubbles off the board), if any
// reachable cell would pop; else none.
std::optional<Aim> BestAim(const BoardView::Cells& cells, char colour, Point launcher);
// A shot beside a bubble of its own colour, when none would pop.
std::optional<Aim> JoinAim(const BoardView::Cells& cells, char colour, Point launcher);
// A shot that pops nothing: a reachable cell with no bubble of `colour`
// near it (for losing on purpose), or failing that any reachable cell.
std::optional<Aim> HarmlessAim(const BoardView::Cells& cells, char colour, Point launcher);
int BubbleCount(const BoardView::Cells& cells);

}  // namespace windowtest
