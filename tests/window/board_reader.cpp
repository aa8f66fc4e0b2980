/*
 * Turns a picture of the game window into rows of colour letters and picks the bubble to shoot at.
 * The constructor takes the board's place, scale and launcher from the template layout; reading
 * then maps cell centres from board units through design units to window pixels and classifies the
 * colour sampled there. The aim functions need no picture: they work on those letters and on
 * distances in board units, so the launcher point given to them must be in board units too.
 */
#include "board_reader.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace windowtest {

namespace {

constexpr double kCell = 102.67;                 // a cell's width in board units
// The factor is the sine of 60 degrees: with odd rows shifted by half a cell, it puts neighbours
// in the next row at the same 102.67 as those beside a bubble.
constexpr double kRowPitch = kCell * 0.8660254;  // rows are this far apart
constexpr double kContainerWidth = kCell * BoardView::kColumns;
// A shot touches a bubble whose centre passes this close to its line.
constexpr double kHitDistance = kCell * 0.6;

double Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

char ColourOf(Rgb p) {
    const int hi = std::max({p.r, p.g, p.b});
    const int lo = std::min({p.r, p.g, p.b});
    // The sky, clouds and the dimmed screen under a popup are pale or dark.
    if (hi < 90 || hi - lo < 0.42 * hi)
        return '.';
    double h;
    // The check above keeps d above zero. For (200, 40, 60), d is 160, the red branch gives 5.875
    // and the hue is 352.5, so 'R'; adding 6 there keeps a negative quotient on the circle.
    const double d = hi - lo;
    if (hi == p.r)
        h = std::fmod((p.g - p.b) / d + 6, 6.0);
    else if (hi == p.g)
        h = (p.b - p.r) / d + 2;
    else
        h = (p.r - p.g) / d + 4;
    h *= 60;
    if (h < 25 || h >= 330)
        return 'R';
    if (h < 75)
        return 'Y';
    if (h < 170)
        return 'G';
    if (h < 255)
        return 'B';
    return 'P';
}

BoardView::BoardView(const TemplateLayout& layout, WindowScale window) : window_(window) {
    const std::string view = "Game/GameView";
    const DesignRect content = layout.Rect(view, "Content");
    const DesignRect container = layout.Rect(view, "Content/BubbleContainer");
    top_ = container.pivot;
    scale_ = container.scale;
    const Point emit = layout.Position(view, "Content/BubbleContainer/EmitPoint");
    // Position answers in design units; taking off the container's origin and scale gives the
    // board units that CellLocal uses.
    emit_ = {(emit.x - top_.x) / scale_, (emit.y - top_.y) / scale_};
    const Point emitPosition = layout.Position(view, "Content/EmitPosition");
    const double halfHeight = content.height() / content.scale / 2;
    // With Content's pivot at half its height, this is the distance from its top edge down to
    // EmitPosition, in Content's own units.
    room_ = halfHeight - (emitPosition.y - content.pivot.y) / content.scale;
    next_ = window_.ToWindow(layout.Position(view, "Content/EmitContainer/EmitPoint1"));
}

Point BoardView::CellLocal(int row, int col) {
    const double x = (row % 2 ? kCell / 2 : 0) + (col + 0.5) * kCell - kContainerWidth / 2;
    return {x, -kCell / 2 - row * kRowPitch};
}

// The board scrolls up once its rows and seven more would reach below the
// launcher, so the lowest row stays that far above it.
double BoardView::Shift(int rows) const {
    // Were room_ 1000, three rows would need about 940 and stay put, while four would need about
    // 1029 and move the board up by 29.
    return std::max(0.0, kCell / 2 + kRowPitch * rows + kRowPitch * 7 - room_);
}

Point BoardView::ToWindow(Point local, int rows) const {
    const Point design{top_.x + scale_ * local.x, top_.y + scale_ * (local.y + Shift(rows))};
    return window_.ToWindow(design);
}

Point BoardView::LauncherInWindow() const {
    // The launcher does not scroll with the rows, so it is mapped with a count of 0, which adds no
    // shift while room_ is at least about 674.
    return ToWindow(emit_, 0);
}

namespace {

// The colour under a bubble's shine: a little below its centre.
char SampleAt(const Image& image, Point p, double cellPixels) {
    const int radius = std::max(1, static_cast<int>(cellPixels * 0.08));
    const Rgb c =
        image.Mean(static_cast<int>(p.x), static_cast<int>(p.y + cellPixels * 0.15), radius);
    return ColourOf(c);
}

}  // namespace

BoardView::Cells BoardView::ReadWith(const Image& image, int rows) const {
    const double cellPixels = kCell * scale_ * window_.k();
    // Window y grows downwards, so this leaves out rows centred less than a cell above the
    // launcher, where the loaded bubble could be read as board.
    const double stopY = LauncherInWindow().y - cellPixels;
    Cells cells;
    for (int r = 0; r < kMaxRows; ++r) {
        if (ToWindow(CellLocal(r, 0), rows).y > stopY)
            break;
        std::string line;
        for (int c = 0; c < Columns(r); ++c)
            line += SampleAt(image, ToWindow(CellLocal(r, c), rows), cellPixels);
        // Nothing hangs below an empty row: what is seen there is not board.
        if (line.find_first_not_of('.') == std::string::npos)
            break;
        cells.push_back(line);
    }
    return cells;
}

BoardView::Cells BoardView::Read(const Image& image) const {
    Cells cells = ReadWith(image, 0);
    for (int i = 0; i < 4; ++i) {
        // Only the row count changes where the cells are sampled, so an equal count means this
        // read used the scroll that fits its own result. If four rounds bring no agreement, the
        // last read is returned.
        Cells again = ReadWith(image, static_cast<int>(cells.size()));
        if (again.size() == cells.size())
            return again;
        cells = std::move(again);
    }
    return cells;
}

char BoardView::Launcher(const Image& image) const {
    return SampleAt(image, LauncherInWindow(), kCell * scale_ * window_.k());
}

char BoardView::NextBubble(const Image& image) const {
    return SampleAt(image, next_, kCell * scale_ * window_.k());
}

// ---- aims

namespace {

struct Cell {
    int row, col;
};

char At(const BoardView::Cells& cells, Cell c) {
    if (c.row < 0 || c.row >= static_cast<int>(cells.size()) || c.col < 0 ||
        c.col >= static_cast<int>(cells[c.row].size()))
        return '.';
    return cells[c.row][c.col];
}

// Cells come row by row from the top, left to right. The aim functions keep the first of equals,
// so this order settles their last ties.
std::vector<Cell> Occupied(const BoardView::Cells& cells) {
    std::vector<Cell> out;
    for (int r = 0; r < static_cast<int>(cells.size()); ++r)
        for (int c = 0; c < static_cast<int>(cells[r].size()); ++c)
            if (cells[r][c] != '.')
                out.push_back({r, c});
    return out;
}

bool Touching(Cell a, Cell b) {
    if (a.row == b.row && a.col == b.col)
        return false;
    // Direct neighbours are 102.67 apart and the next nearest centres about 177.8, so a limit of
    // about 112.9 separates them with room for rounding.
    return Distance(BoardView::CellLocal(a.row, a.col), BoardView::CellLocal(b.row, b.col)) <
           kCell * 1.1;
}

// The cells of `start`'s colour joined to it.
std::vector<Cell> Group(const BoardView::Cells& cells, Cell start) {
    // `start` must lie inside the board, as `seen` is indexed with it unchecked.
    const char colour = At(cells, start);
    std::vector<Cell> group{start};
    std::vector<std::string> seen(cells.size());
    for (size_t r = 0; r < cells.size(); ++r)
        seen[r] = std::string(cells[r].size(), ' ');
    seen[start.row][start.col] = 'x';
    // `group` doubles as the work list: cells added here are visited later in the same loop, and
    // `seen` keeps a cell from being added twice.
    for (size_t i = 0; i < group.size(); ++i)
        for (Cell n : Occupied(cells))
            if (seen[n.row][n.col] == ' ' && At(cells, n) == colour && Touching(group[i], n)) {
                seen[n.row][n.col] = 'x';
                group.push_back(n);
            }
    return group;
}

// What hangs from nothing once `gone` is taken off.
int Dropped(BoardView::Cells cells, const std::vector<Cell>& gone) {
    for (Cell c : gone)
        cells[c.row][c.col] = '.';
    const std::vector<Cell> left = Occupied(cells);
    std::vector<bool> held(left.size(), false);
    std::deque<size_t> queue;
    // Only row 0 holds by itself; the hold spreads from there through touching cells. If `gone`
    // empties row 0, whatever is left counts as dropped.
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i].row == 0) {
            held[i] = true;
            queue.push_back(i);
        }
    while (!queue.empty()) {
        const size_t i = queue.front();
        queue.pop_front();
        for (size_t j = 0; j < left.size(); ++j)
            if (!held[j] && Touching(left[i], left[j])) {
                held[j] = true;
                queue.push_back(j);
            }
    }
    return static_cast<int>(std::count(held.begin(), held.end(), false));
}

// A straight shot at `target`'s centre touches no other bubble first, but
// for ones of its own group, which it may as well touch.
bool Reachable(const BoardView::Cells& cells, Cell target, Point launcher) {
    const Point t = BoardView::CellLocal(target.row, target.col);
    const double dx = t.x - launcher.x, dy = t.y - launcher.y;
    const double length = std::hypot(dx, dy);
    const std::vector<Cell> group = Group(cells, target);
    for (Cell c : Occupied(cells)) {
        if (c.row == target.row && c.col == target.col)
            continue;
        if (std::any_of(group.begin(), group.end(),
                        [&](Cell g) { return g.row == c.row && g.col == c.col; }))
            continue;
        const Point p = BoardView::CellLocal(c.row, c.col);
        // `along` is how far up the shot's line the bubble lies, `off` its distance to the side.
        // For a shot 900 straight up, a bubble 500 up and 60 aside gives 500 and 60; 60 is under
        // the limit of about 70.8, so it blocks.
        const double along = ((p.x - launcher.x) * dx + (p.y - launcher.y) * dy) / length;
        if (along <= 0 || along >= length)
            continue;
        const double off = std::abs((p.x - launcher.x) * dy - (p.y - launcher.y) * dx) / length;
        // A little more than the hit distance: the shot must not graze it.
        if (off < kHitDistance * 1.15)
            return false;
    }
    return true;
}

double Slant(Cell c, Point launcher) {
    const Point t = BoardView::CellLocal(c.row, c.col);
    // With x as the first argument the angle is measured from straight up: 0 right above the
    // launcher, growing to either side.
    return std::abs(std::atan2(t.x - launcher.x, t.y - launcher.y));
}

}  // namespace

int BubbleCount(const BoardView::Cells& cells) {
    return static_cast<int>(Occupied(cells).size());
}

std::optional<Aim> BestAim(const BoardView::Cells& cells, char colour, Point launcher) {
    std::optional<Aim> best;
    double bestSlant = 0;
    for (Cell c : Occupied(cells)) {
        if (At(cells, c) != colour || !Reachable(cells, c, launcher))
            continue;
        const std::vector<Cell> group = Group(cells, c);
        if (group.size() < 2)
            continue;
        // The shot bubble counts too: a group of 3 with 2 hanging from it gives popped 4, dropped
        // 2 and a score of 6.
        Aim aim{c.row, c.col, static_cast<int>(group.size()) + 1, Dropped(cells, group)};
        const double slant = Slant(c, launcher);
        const int score = aim.popped + aim.dropped;
        if (!best || score > best->popped + best->dropped ||
            (score == best->popped + best->dropped && slant < bestSlant)) {
            best = aim;
            bestSlant = slant;
        }
    }
    return best;
}

std::optional<Aim> JoinAim(const BoardView::Cells& cells, char colour, Point launcher) {
    std::optional<Aim> best;
    double bestSlant = 0;
    for (Cell c : Occupied(cells))
        if (At(cells, c) == colour && Reachable(cells, c, launcher) &&
            (!best || Slant(c, launcher) < bestSlant)) {
            // The group's size is not checked here, so 0 does not prove that nothing pops; BestAim
            // has to be tried first.
            best = Aim{c.row, c.col, 0, 0};
            bestSlant = Slant(c, launcher);
        }
    return best;
}

std::optional<Aim> HarmlessAim(const BoardView::Cells& cells, char colour, Point launcher) {
    std::optional<Aim> best;
    // Starting below 0 lets a bubble of the shot's own colour, whose room is 0, be chosen when
    // nothing else is reachable.
    double bestRoom = -1;
    for (Cell c : Occupied(cells)) {
        if (!Reachable(cells, c, launcher))
            continue;
        // How far the nearest bubble of the shot's colour is from it.
        double room = 1e9;
        // With none of that colour on the board, room stays 1e9 for each cell and the first
        // reachable one wins.
        for (Cell o : Occupied(cells))
            if (At(cells, o) == colour)
                room = std::min(room, Distance(BoardView::CellLocal(c.row, c.col),
                                               BoardView::CellLocal(o.row, o.col)));
        if (At(cells, c) == colour)
            room = 0;
        if (room > bestRoom) {
            best = Aim{c.row, c.col, 0, 0};
            bestRoom = room;
        }
    }
    return best;
}

}  // namespace windowtest
