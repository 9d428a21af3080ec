#include "tools/demo/demo_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace demo {

namespace {

Clip box(Kind kind, const std::string& name, int x, int y, int w, int h, uint32_t color) {
    Clip c;
    c.name = name;
    c.kind = kind;
    c.x = x, c.y = y, c.w = w, c.h = h;
    c.color = color;
    return c;
}
Clip sprite(const std::string& name, int x, int y, int w, int h, uint32_t color = 0xFF808080, int frames = 1) {
    Clip c = box(Kind::Sprite, name, x, y, w, h, color);
    c.frames = frames;
    return c;
}
Clip button(const std::string& name, int x, int y, int w, int h, uint32_t color = 0xFFC0A060) {
    Clip c = box(Kind::Button, name, x, y, w, h, color);
    c.wired = true;
    return c;
}
Clip typing(Clip c) {
    c.input = true;
    return c;
}
// A clip the game stores its event callback in.
Clip wire(Clip c) {
    c.wired = true;
    return c;
}
Clip text(const std::string& name, int x, int y, int w, int h, const std::string& initial = "") {
    Clip c = box(Kind::Text, name, x, y, w, h, 0xFFFFFFFF);
    c.text = initial;
    return c;
}
Clip on(Clip c, int first, int last) {
    c.firstFrame = first;
    c.lastFrame = last;
    return c;
}
Clip labelled(Clip c, std::vector<Label> labels) {
    c.labels = std::move(labels);
    return c;
}
Clip stopping(Clip c, bool atStart, bool atEnd) {
    c.stopAtStart = atStart;
    c.stopAtEnd = atEnd;
    return c;
}
Clip centred(Clip c) {
    c.ox = -c.w / 2;
    c.oy = -c.h / 2;
    return c;
}
Clip with(Clip c, std::vector<Clip> children) {
    c.children = std::move(children);
    return c;
}
// A named group of clips standing on one frame of its parent, at the depth its siblings of the
// other frames share.
constexpr int kFormDepth = 50;
Clip form(const std::string& name, int frame, std::vector<Clip> children) {
    Clip c = on(with(sprite(name, 0, 0, 1, 1, 0x00000000), std::move(children)), frame, frame);
    c.depth = kFormDepth;
    return c;
}

// Shapes of pictures, in clip pixels.
Art rect(int x, int y, int w, int h, uint32_t fill, uint32_t outline = 0) {
    Art a;
    a.form = Art::Form::Rect, a.x = x, a.y = y, a.w = w, a.h = h, a.fill = fill, a.outline = outline;
    return a;
}
Art ellipse(int x, int y, int w, int h, uint32_t fill, uint32_t outline = 0) {
    Art a = rect(x, y, w, h, fill, outline);
    a.form = Art::Form::Ellipse;
    return a;
}
Art polygon(std::vector<std::pair<int, int>> points, uint32_t fill, uint32_t outline = 0) {
    Art a;
    a.form = Art::Form::Polygon, a.points = std::move(points), a.fill = fill, a.outline = outline;
    return a;
}
// Words in the pixel font, each font pixel `scale` pixels wide; capitals 7 x scale high.
Art words(int x, int y, int scale, const std::string& text, uint32_t fill) {
    Art a;
    a.form = Art::Form::Text, a.x = x, a.y = y, a.w = scale, a.text = text, a.fill = fill;
    return a;
}
// Words centred on a point.
Art wordsAround(int cx, int cy, int scale, const std::string& text, uint32_t fill) {
    const int width = static_cast<int>(text.size()) * 6 * scale - scale, height = 7 * scale;
    return words(cx - width / 2, cy - height / 2, scale, text, fill);
}
Art during(Art a, int frame, int count = 1) {
    a.frame = frame, a.frameCount = count;
    return a;
}
Clip drawn(Clip c, std::vector<Art> art) {
    c.art = std::move(art);
    return c;
}

// The fonts the demo draws its words in (their capitals 14, 14 and 21 pixels high).
constexpr const char* kLabelFont = "Vernada_BOLD_16";
constexpr const char* kBigFont = "BookmanC_18_italic";
constexpr uint32_t kLabelInk = 0xFF201008;
constexpr uint32_t kLightInk = 0xFFFFFFFF;

// A text field the screens never look up, showing a string-table text in a font of the game.
Clip caption(int x, int y, int w, int h, const std::string& key, const char* font = kLabelFont,
             uint32_t ink = kLabelInk) {
    Clip c;
    c.kind = Kind::Text;
    c.x = x, c.y = y, c.w = w, c.h = h;
    c.color = ink;
    c.text = key;
    c.font = font;
    c.centredText = true;
    return c;
}
// The caption over a control, on the control's own rectangle.
Clip captionOn(const Clip& control, const std::string& key, const char* font = kLabelFont, uint32_t ink = kLabelInk) {
    return caption(control.x + control.ox, control.y + control.oy, control.w, control.h, key, font, ink);
}
// The caption of a one-sign control: the text drawing centres a word with the space after it,
// so the field stands half a space to the right to centre the sign itself.
Clip signOn(const Clip& control, const std::string& key) {
    constexpr int kHalfSpace = 6;  // of the label font's 12-pixel advance
    Clip c = captionOn(control, key);
    c.x += kHalfSpace;
    return c;
}
// A named text field drawn in one of the demo's fonts when the game sets none.
Clip inFont(Clip c, const char* font = kLabelFont) {
    c.font = font;
    return c;
}
// An unnamed picture over a control (arrows), taking no events of its own.
Clip glyph(const Clip& control, std::vector<Art> art) {
    Clip c = sprite("", control.x + control.ox, control.y + control.oy, 0, 0, 0);
    c.art = std::move(art);
    return c;
}

constexpr uint32_t kInvisible = 0x00000000;
// The stage of every movie, also the full-stage click and zoom areas.
constexpr int kWidth = 1024, kHeight = 768;
// The heads-up panel's strip along the bottom; scenes keep their objects above it.
constexpr int kPanelTop = 618;
constexpr int kTaskPlaceHeight = 40, kTaskPlaceScale = 2;

Clip levelArea() { return sprite("LevelArea", 0, 0, kWidth, kHeight, kInvisible); }

// A hidden object: frame 0 idle, frame 1 found, stopped on the found frame. Its box is clear:
// the picture shows what it is, the box keeps its bounds and the area a click finds it in.
Clip object(const std::string& name, int x, int y, int w, int h, std::vector<Art> picture) {
    return drawn(stopping(sprite(name, x, y, w, h, kInvisible, 2), false, true), std::move(picture));
}

constexpr uint32_t kInk = 0xFF201008;

// One quarter of the minigames' landscape (0 sun, 1 cloud and bird, 2 house, 3 tree), `w` by `h`
// from (x, y): the pieces show their quarter, the whole picture all four.
std::vector<Art> quarterPicture(int q, int x, int y, int w, int h) {
    const auto px = [&](int v) { return x + v * w / 100; };
    const auto py = [&](int v) { return y + v * h / 100; };
    const auto box = [&](int x0, int y0, int x1, int y1, uint32_t fill, uint32_t outline = 0) {
        return rect(px(x0), py(y0), px(x1) - px(x0), py(y1) - py(y0), fill, outline);
    };
    const auto oval = [&](int x0, int y0, int x1, int y1, uint32_t fill, uint32_t outline = 0) {
        return ellipse(px(x0), py(y0), px(x1) - px(x0), py(y1) - py(y0), fill, outline);
    };
    std::vector<Art> out;
    if (q < 2) {
        out = {box(0, 0, 100, 100, 0xFF80B8E8)};
        if (q == 0) {
            // The sun has a face, so that a turned piece shows its turn.
            out.push_back(oval(20, 20, 70, 80, 0xFFFFE040, 0xFFC08000));
            out.push_back(oval(34, 36, 40, 46, kInk));
            out.push_back(oval(50, 36, 56, 46, kInk));
            out.push_back(
                polygon({{px(32), py(56)}, {px(45), py(64)}, {px(58), py(56)}, {px(45), py(70)}}, kInk));
        }
        if (q == 1) {
            out.push_back(oval(10, 30, 60, 70, 0xFFFFFFFF));
            out.push_back(oval(35, 15, 85, 60, 0xFFFFFFFF));
            out.push_back(polygon({{px(60), py(75)}, {px(70), py(82)}, {px(80), py(75)}, {px(70), py(90)}}, kInk));
        }
    } else {
        out = {box(0, 0, 100, 40, 0xFF80B8E8), box(0, 40, 100, 100, 0xFF50A040)};
        if (q == 2) {
            out.push_back(box(25, 35, 80, 85, 0xFFC09060, kInk));
            out.push_back(polygon({{px(18), py(35)}, {px(52), py(5)}, {px(87), py(35)}}, 0xFFB03020, kInk));
            out.push_back(box(45, 55, 60, 85, 0xFF603010));
        }
        if (q == 3) {
            out.push_back(box(45, 45, 55, 90, 0xFF704020));
            out.push_back(oval(20, 5, 80, 60, 0xFF208030, kInk));
        }
    }
    out.push_back(rect(x, y, w, h, 0, kInk));
    return out;
}

// The objects' pictures, each in its clip's box.
std::vector<Art> cupPicture() {
    return {ellipse(26, 12, 14, 16, 0, 0xFFFFFFFF), ellipse(28, 14, 10, 12, 0, kInk),
            polygon({{4, 8}, {32, 8}, {28, 36}, {8, 36}}, 0xFFF0F0FF, kInk), ellipse(4, 4, 28, 8, 0xFFC0C0E0, kInk),
            ellipse(10, 5, 16, 5, 0xFF603010)};
}
std::vector<Art> bookPicture() {
    return {rect(2, 6, 56, 30, 0xFFF0E8D0, kInk), rect(0, 2, 56, 32, 0xFF2040A0, kInk), rect(0, 2, 8, 32, 0xFF102060),
            rect(18, 12, 30, 4, 0xFFE0C040), rect(18, 20, 20, 3, 0xFFE0C040)};
}
std::vector<Art> candlePicture() {
    return {ellipse(5, 0, 10, 16, 0xFFFFA020), ellipse(8, 6, 4, 8, 0xFFFFFFA0), rect(9, 14, 2, 4, kInk),
            rect(4, 18, 12, 30, 0xFFFFF0D0, kInk), rect(0, 46, 20, 4, 0xFFC0A040, kInk)};
}
std::vector<Art> clockPicture() {
    return {ellipse(0, 0, 50, 50, 0xFFC0A020, kInk), ellipse(5, 5, 40, 40, 0xFFFFFFF0, kInk),
            rect(24, 9, 2, 4, kInk),  rect(24, 37, 2, 4, kInk), rect(9, 24, 4, 2, kInk), rect(37, 24, 4, 2, kInk),
            rect(24, 12, 3, 14, kInk), rect(24, 24, 12, 3, 0xFFA02020)};
}
std::vector<Art> keyPicture() {
    return {ellipse(0, 2, 16, 16, 0xFFFFD700, kInk), ellipse(5, 7, 6, 6, 0xFF6A5A40), rect(15, 8, 25, 4, 0xFFFFD700, kInk),
            rect(30, 12, 4, 6, 0xFFFFD700, kInk), rect(36, 12, 4, 5, 0xFFFFD700, kInk)};
}
// The vase's outline, 40 by 58 pixels from (x, y).
std::vector<std::pair<int, int>> vaseOutline(int x, int y) {
    std::vector<std::pair<int, int>> points = {{14, 0},  {26, 0},  {24, 12}, {36, 26}, {38, 42},
                                               {30, 58}, {10, 58}, {2, 42},  {4, 26},  {16, 12}};
    for (auto& [px, py] : points) px += x, py += y;
    return points;
}
// Shapes moved by (dx, dy).
std::vector<Art> shifted(std::vector<Art> art, int dx, int dy) {
    for (Art& a : art) {
        a.x += dx, a.y += dy;
        for (auto& [px, py] : a.points) px += dx, py += dy;
    }
    return art;
}
std::vector<Art> vasePicture(uint32_t body) {
    return {polygon(vaseOutline(0, 0), body, kInk), rect(12, 0, 16, 4, body, kInk),
            rect(6, 32, 28, 4, 0xFFFFFFFF)};
}
std::vector<Art> lockPicture() {
    return {ellipse(8, 0, 24, 26, 0, kInk), ellipse(11, 3, 18, 20, 0, 0xFF909090), rect(4, 14, 32, 26, 0xFF909090, kInk),
            ellipse(17, 20, 6, 6, kInk), rect(19, 24, 2, 10, kInk)};
}
// The bird perched on its first frame; found, it plays its other frames where it stands, flapping:
// the wing up for two frames, folded for two, and so on, folded again on the last, where it stops.
constexpr int kBirdFrames = 12, kBirdFlapFrames = 2;
std::vector<Art> birdPicture(int frames) {
    std::vector<Art> art = {ellipse(6, 12, 32, 22, 0xFF20A020, kInk), ellipse(28, 4, 16, 16, 0xFF20A020, kInk),
                            polygon({{43, 10}, {50, 13}, {43, 16}}, 0xFFFFA000, kInk), ellipse(35, 8, 4, 4, kInk),
                            polygon({{0, 18}, {8, 20}, {2, 26}}, 0xFF108010, kInk),
                            rect(18, 33, 2, 7, 0xFFFFA000), rect(26, 33, 2, 7, 0xFFFFA000)};
    const auto wingUp = [frames](int f) { return f > 0 && f < frames - 1 && (f - 1) / kBirdFlapFrames % 2 == 0; };
    // One wing shape for each run of frames that shows it.
    for (int first = 0; first < frames;) {
        int count = 1;
        while (first + count < frames && wingUp(first + count) == wingUp(first)) ++count;
        art.push_back(during(wingUp(first) ? polygon({{10, 17}, {24, 14}, {20, 0}, {4, 2}}, 0xFF108010, kInk)
                                           : polygon({{10, 16}, {24, 14}, {16, 28}}, 0xFF108010, kInk),
                             first, count));
        first += count;
    }
    return art;
}

std::vector<Label> dialogLabels(const std::string& dialog, int bubbles, bool zooms, int* frames) {
    std::vector<Label> labels;
    constexpr int kBubbleFrames = 10;
    for (int i = 1; i <= bubbles; ++i) labels.push_back({i * kBubbleFrames - 4, "ids_dialog_" + dialog + "_" + std::to_string(i)});
    *frames = bubbles * kBubbleFrames + 2;
    if (zooms) {
        labels.push_back({1, "zoom_in"});
        labels.push_back({*frames - 2, "zoom_out"});
    }
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.frame < b.frame; });
    return labels;
}

std::vector<Level> makeLevels() {
    std::vector<Level> out;
    Level intro;
    intro.name = "intro", intro.type = "movie", intro.file = "intro.swf", intro.next = "room";
    intro.chapter = "chapter1";
    intro.keys = {{"string", "music", "intro_theme.ogg"}};
    intro.task = "Watch the dawn";
    intro.startLines = {
        "Dawn over Orlimand. Uncle Tobias wrote that he would wait for me at his old house. "
        "Click this bubble to read on."};
    intro.finishLines = {"The door is open, but nobody answers. Let's look around his study."};
    out.push_back(intro);

    Level room;
    room.name = "room", room.type = "hidden", room.file = "room.swf", room.next = "letters", room.loadScreen = true;
    room.chapter = "chapter1";
    room.groups = {
        {"hidden", {{"cup_1", ""}, {"cup_2", ""}, {"book", ""}, {"clock", ""}, {"candle", ""}}},
        {"hidden_and_staying", {{"bird", ""}}},
        {"not_game", {{"curtain", ""}}},
        {"anim_open", {{"drawer", ""}}},
        {"invent_on_cursor", {{"key", ""}, {"vase_1", ""}}},
        {"invisible", {{"lock", "key"}}},
        {"minilevels", {{"door", "closeup"}}},
        {"effects", {{"fireplace", "room_fire"}}},
    };
    room.sounds = {{"room_bell", 2, 10}};
    // The key used on the lock leaves the cursor and the inventory.
    room.initScript = "    set_callback_for_element(\"lock\", \"drop_mouse_element()\")\n";
    room.startZooms = true;
    room.task = "Find everything on the list";
    room.startLines = {"Uncle's study... and no sign of him. He must have left me clues.",
                       "The list at the bottom names what to find: click each thing in the room. Hint shows "
                       "one. Click calmly: three quick clicks on nothing bring a warning.",
                       "What I pick up goes to the row at the right. Click it there to carry it, then click "
                       "where it belongs: a place shows itself as the right thing nears it. The key fits the "
                       "chest by the door, the vase goes behind the door."};
    room.finishLines = {"All found! A note fell out of the book: four letters, all mixed up."};
    out.push_back(room);

    Level closeup;
    closeup.name = "closeup", closeup.type = "contour", closeup.file = "closeup.swf", closeup.parent = "room";
    closeup.groups = {{"contour", {{"vase_sz", ""}}}};
    // The vase picked up in the room comes along on the cursor.
    closeup.enterScript = "    if inventory.counts.vase_1 then add_mouse_element(\"vase_1\") end\n";
    closeup.task = "Put the vase in its place";
    closeup.startLines = {"Where does the vase go? Carry it here and click its outline on the shelf."};
    closeup.finishLines = {"It fits."};
    out.push_back(closeup);

    Level letters;
    letters.name = "letters", letters.type = "letters", letters.file = "letters.swf", letters.next = "puzzle";
    letters.keys = {{"string", "FinalWord", "MOON"},
                    {"string", "StartWord", "NOOM"},
                    {"string", "EndMsg", "ids_letters_done"},
                    {"boolean", "FlyStraight", "false"}};
    letters.task = "Make the word";
    letters.startLines = {
        "NOOM? Click one letter, then another, and the two swap places. Make the right word."};
    letters.finishLines = {"MOON! \"Look for the picture by moonlight\", the note says."};
    out.push_back(letters);

    Level puzzle;
    puzzle.name = "puzzle", puzzle.type = "puzzle", puzzle.file = "puzzle.swf", puzzle.next = "rotator";
    puzzle.loadScreen = true;
    puzzle.keys = {{"integer", "PiecesNumber", "4"}};
    puzzle.task = "Mend the picture";
    puzzle.startLines = {
        "A torn picture! Click a piece to pick it up. Click Turn, or the right mouse button, until "
        "it stands upright, then click its place in the picture."};
    puzzle.finishLines = {"The picture is whole again: Uncle's house, the tree, the sun."};
    out.push_back(puzzle);

    Level rotator;
    rotator.name = "rotator", rotator.type = "rotator", rotator.file = "rotator.swf", rotator.next = "outro";
    rotator.keys = {{"integer", "PiecesNumber", "4"}};
    rotator.task = "Turn the tiles";
    rotator.startLines = {
        "The same picture as a mosaic, its tiles turned. Click a tile to turn it a quarter. Stand "
        "every tile upright."};
    rotator.finishLines = {
        "Behind the mosaic lies Uncle's letter: he is in the garden, watching the sun go down."};
    out.push_back(rotator);

    Level outro;
    outro.name = "outro", outro.type = "movie", outro.file = "outro.swf";
    outro.task = "Watch the sunset";
    outro.startLines = {"There he is! The sun sets over Orlimand, and every puzzle of the day is solved."};
    outro.finishLines = {"Thank you for playing the Orlimand demo chapter!"};
    out.push_back(outro);
    return out;
}

// The dialogs' speech bubble, above the heads-up panel, its tail towards the hero's picture at the
// panel's right.
constexpr int kBubbleX = 212, kBubbleY = 462, kBubbleW = 600, kBubbleH = 140;

std::vector<Art> speechBubble() {
    return {rect(0, 0, kBubbleW, kBubbleH, 0xFF2A3A5A, 0xFFC0A060),
            polygon({{kBubbleW, 60}, {kBubbleW + 60, 90}, {kBubbleW, 100}}, 0xFF2A3A5A, 0xFFC0A060),
            rect(kBubbleW - 1, 61, 2, 38, 0xFF2A3A5A)};
}

// A cut scene: an animation over the stage (a house under a sky, the sun rising or setting, a
// bird crossing, a caption at the top, clear of the dialogs' bubble), the skip and fast-forward
// buttons, stopped at its end.
Movie cutScene(const std::string& file, int frames, uint32_t color, bool rising, const std::string& title) {
    Movie m;
    m.file = file, m.folder = "levels", m.frames = frames, m.stopAtEnd = true, m.background = color;
    constexpr int kSteps = 5;
    std::vector<Art> scene = {rect(0, 0, 400, 300, rising ? 0xFF80B0E0 : 0xFFE09060),
                              rect(0, 200, 400, 100, 0xFF407030)};
    const int stepFrames = (frames + kSteps - 1) / kSteps;
    for (int i = 0; i < kSteps; ++i) {
        const int sunY = rising ? 150 - 25 * i : 40 + 25 * i;
        scene.push_back(during(ellipse(40 + 60 * i, sunY, 50, 50, 0xFFFFE040, 0xFFC08000), i * stepFrames, stepFrames));
        scene.push_back(during(polygon({{330 - 60 * i, 70}, {350 - 60 * i, 80}, {370 - 60 * i, 70}, {350 - 60 * i, 90}},
                                       0xFF202020),
                               i * stepFrames, stepFrames));
    }
    for (const Art& a :
         {rect(150, 140, 120, 90, 0xFFC09060, 0xFF402010),
          polygon({{140, 140}, {210, 90}, {280, 140}}, 0xFF903020, 0xFF401008),
          rect(195, 180, 30, 50, 0xFF603010), rect(160, 155, 25, 25, 0xFFFFF0A0, 0xFF402010),
          rect(235, 155, 25, 25, 0xFFFFF0A0, 0xFF402010), wordsAround(200, 26, 4, title, 0xFFFFFFFF)})
        scene.push_back(a);
    // Skips the whole scene; a dialog over it has a skip of its own at the top.
    const Clip skip = button("skip_btn", 864, 700, 140, 40), faster = button("move_it_btn", 20, 700, 100, 40);
    m.clips = {
        levelArea(),
        drawn(sprite(file.substr(0, file.size() - 4) + "_anim", 312, 200, 400, 300, 0xFFE0C080, frames),
              scene),
        skip,
        faster,
        captionOn(skip, "ids_btn_skip_scene"),
        captionOn(faster, "ids_btn_faster")};
    return m;
}

// A volume slider of the pause menu: one frame per position, each showing the track filled up to
// the knob, and the knob inside it. The game drags a knob to the pointer's x from 428 to 608
// pixels in its parent, which stands at the stage's left edge for that, and counts position p of
// n frames from x = 428 + p x 180 / n; the slider's frames put the knob in the middle of its
// position's stretch, so that a knob pressed where it stands keeps its position.
constexpr int kSliderLeft = 428, kSliderTravel = 180, kSliderFrames = 11;
constexpr int kSliderFillDepth = 40, kSliderKnobDepth = 41;
// The knob is drawn 12 pixels wide but takes the pointer a whole track either side of its centre:
// the game moves it only while the pointer is still pressed over it, and a quick hand moves the
// pointer further in one frame than the knob is wide. So wherever the knob stands, a pointer over
// the track is over the knob; the minus and plus buttons, placed above the sliders, keep their own.
constexpr int kKnobWidth = 12, kKnobHeight = 30, kKnobReach = kSliderTravel;

int knobX(int position) {
    return kSliderLeft +
           static_cast<int>(std::lround((2 * position + 1) * kSliderTravel / (2.0 * kSliderFrames)));
}

Clip volumeSlider(const std::string& name, const std::string& knobName, int y) {
    Clip slider = sprite(name, 0, y, kSliderTravel, 20, 0xFF505070, kSliderFrames);
    slider.ox = kSliderLeft;
    // The knobs stand on their centres, where the game puts them under the pointer.
    Clip knob = centred(wire(drawn(sprite(knobName, knobX(0), 10, 2 * kKnobReach, kKnobHeight, kInvisible),
                                   {rect(-kKnobWidth / 2, -kKnobHeight / 2, kKnobWidth, kKnobHeight, 0xFFE0E0E0)})));
    knob.depth = kSliderKnobDepth;
    for (int p = 1; p < kSliderFrames; ++p) knob.moves.push_back({knobX(p), 10});
    for (int p = 0; p < kSliderFrames; ++p) {
        Clip fill =
            on(drawn(sprite("", 0, 0, 0, 0), {rect(kSliderLeft, 4, knobX(p) - kSliderLeft, 12, 0xFFC0A060)}),
               p, p);
        fill.depth = kSliderFillDepth;
        slider.children.push_back(fill);
    }
    slider.children.push_back(knob);
    return slider;
}

// The main menu's credits: the CREDITS button opens a small panel beside the buttons and its
// Back button closes it again, both by the movie's own button actions on this clip's two frames.
Clip creditsPanel() {
    Clip credits = button("mm_credits_btn", 412, 440, 200, 50);
    credits.gotoOnRelease = 1;
    Clip back = box(Kind::Button, "credits_back_btn", 760, 540, 140, 40, 0xFFC0A060);
    back.gotoOnRelease = 0;
    Clip words = caption(680, 290, 300, 230, "ids_credits_text", kLabelFont, kLightInk);
    words.wrap = true;
    std::vector<Clip> panel = {
        drawn(sprite("", 660, 240, 0, 0),
              {rect(0, 0, 340, 360, 0xFF303050, 0xFFC0A060), wordsAround(170, 28, 3, "CREDITS", 0xFFFFE0A0)}),
        words, back, captionOn(back, "ids_btn_back")};
    std::vector<Clip> children = {credits, captionOn(credits, "ids_btn_credits", kBigFont)};
    for (Clip& c : panel) children.push_back(on(c, 1, 1));
    return stopping(with(sprite("credits", 0, 0, 0, 0, kInvisible, 2), std::move(children)), true, true);
}

std::vector<Movie> makeMovies() {
    std::vector<Movie> out;
    {
        Movie m;
        m.file = "mainmenu.swf", m.folder = "movies", m.background = 0xFF203048;
        const Clip play = button("mm_play_btn", 412, 300, 200, 50),
                   options = button("mm_options_btn", 412, 370, 200, 50),
                   quit = button("mm_quit_btn", 412, 510, 200, 50);
        // The change-profile words are the game's own field, made in this clip's top half at half
        // scale and left-aligned: the clip's box stands around them as a button's does.
        Clip changeProfile = sprite("change_profile_text", 434, 585, 180, 40, 0xFFC0A060);
        changeProfile.ox = -12, changeProfile.oy = -10;
        m.clips = {drawn(sprite("", 0, 0, 0, 0), {wordsAround(512, 110, 10, "ORLIMAND", 0xFFFFE0A0),
                                                  wordsAround(512, 170, 3, "A DEMO CHAPTER", 0xFFC0C0E0)}),
                   play,
                   options,
                   quit,
                   captionOn(play, "ids_btn_play", kBigFont),
                   captionOn(options, "ids_btn_options", kBigFont),
                   captionOn(quit, "ids_btn_quit", kBigFont),
                   inFont(text("profile_name_text", 362, 200, 300, 30)),
                   inFont(text("profile_name_text_t", 362, 240, 300, 30)),
                   changeProfile,
                   creditsPanel()};
        m.points = {{"free", {100, 700}}};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "pausemenu.swf", m.folder = "movies";
        const Clip cont = button("continue_btn", 0, 10, 200, 40), restart = button("restart_btn", 0, 60, 200, 40),
                   menu = button("mainmenu_btn", 0, 110, 200, 40), quit = button("quit_btn", 0, 160, 200, 40);
        const Clip full = button("FullScreen", 412, 395, 40, 40);
        const Clip musicMinus = button("music_minus_btn", 380, 455, 30, 30), musicPlus = button("music_plus_btn", 626, 455, 30, 30),
                   soundMinus = button("snd_minus_btn", 380, 525, 30, 30), soundPlus = button("snd_plus_btn", 626, 525, 30, 30);
        // The game or the main menu behind the menu dimmed, then the menu's own panel.
        m.clips = {sprite("", 0, 0, kWidth, kHeight, 0xA0000000),
                   drawn(sprite("", 312, 134, 400, 500, 0xFF303050), {rect(0, 0, 400, 500, 0, 0xFFC0A060)}),
                   with(sprite("comand_buttons", 412, 170, 200, 10, 0xFF303050, 2),
                        {form("cmd_game", 0,
                              {cont, restart, menu, quit, captionOn(cont, "ids_btn_continue"),
                               captionOn(restart, "ids_btn_restart"), captionOn(menu, "ids_btn_mainmenu"),
                               captionOn(quit, "ids_btn_quit")}),
                         form("cmd_options", 1, {menu, captionOn(menu, "ids_btn_back")})}),
                   full,
                   glyph(full, {rect(7, 9, 26, 18, 0xFFB0D8F0, kLabelInk), rect(16, 27, 8, 5, kLabelInk)}),
                   caption(460, 395, 200, 40, "ids_fullscreen", kLabelFont, kLightInk),
                   caption(428, 436, 180, 20, "ids_music", kLabelFont, kLightInk),
                   caption(428, 506, 180, 20, "ids_sound", kLabelFont, kLightInk),
                   volumeSlider("MusicSlider", "MusicSliderCtrl", 460),
                   volumeSlider("SoundSlider", "SoundSliderCtrl", 530),
                   musicMinus,
                   musicPlus,
                   soundMinus,
                   soundPlus,
                   signOn(musicMinus, "ids_minus"),
                   signOn(musicPlus, "ids_plus"),
                   signOn(soundMinus, "ids_minus"),
                   signOn(soundPlus, "ids_plus")};
        m.points = {{"free", {100, 100}}};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "msgbox.swf", m.folder = "movies", m.frames = 6;
        const auto anim = [](const std::string& name) {
            return labelled(sprite(name, 462, 170, 100, 50, 0xFFE0A040, 20), {{12, "stop"}});
        };
        const Clip okButton = button("msg_button_ok", 462, 454, 100, 40);
        const Clip yes = button("msg_button_yes", 362, 454, 100, 40), no = button("msg_button_no", 562, 454, 100, 40);
        const auto ok = [&] { return okButton; };
        const auto okCaption = [&] { return captionOn(okButton, "ids_btn_ok"); };
        // The box's words wrap at its width: it shows texts of any length.
        Clip words = text("msgbox_text", 292, 264, 440, 140);
        words.wrap = true;
        // The root's frame is the box's type: 0 OK, 1 yes and no, 4 and 5 the animated task forms.
        m.clips = {drawn(sprite("", 262, 234, 500, 300, 0xFF283850), {rect(0, 0, 500, 300, 0, 0xFFC0A060)}),
                   words,
                   form("msg_form_0", 0, {ok(), okCaption()}),
                   form("msg_form_1", 1, {yes, no, captionOn(yes, "ids_btn_yes"), captionOn(no, "ids_btn_no")}),
                   form("msg_form_2", 2, {}), form("msg_form_3", 3, {}),
                   form("msg_form_4", 4, {ok(), anim("msg_anim"), okCaption()}),
                   form("msg_form_5", 5, {ok(), anim("task_msg_anim"), okCaption()})};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "choosename.swf", m.folder = "movies";
        m.clips = {drawn(sprite("", 312, 184, 400, 500, 0xFF303050),
                         {rect(0, 0, 400, 500, 0, 0xFFC0A060), wordsAround(200, 32, 3, "PLAYERS", 0xFFFFE0A0)}),
                   sprite("profileSelector", 402, 245, 220, 50, 0x80FFFFFF)};
        for (int i = 1; i <= 4; ++i)
            m.clips.push_back(inFont(wire(text("profileName" + std::to_string(i), 412, 200 + 50 * i, 200, 40))));
        const Clip up = button("cn_Btnarrowup", 630, 480, 30, 20), down = button("cn_Btnarrowdown", 630, 502, 30, 20),
                   add = button("cn_Btnnew", 312, 560, 120, 40), remove = button("cn_Btndelete", 452, 560, 120, 40),
                   done = button("cn_Btndone", 592, 560, 120, 40), back = button("cn_Btnback", 452, 620, 120, 40);
        for (Clip c : {inFont(wire(text("cn_Nametext", 412, 480, 200, 40))), up, down, add, remove, done, back,
                       glyph(up, {polygon({{15, 3}, {25, 17}, {5, 17}}, kLabelInk)}),
                       glyph(down, {polygon({{5, 3}, {25, 3}, {15, 17}}, kLabelInk)}), captionOn(add, "ids_btn_new"),
                       captionOn(remove, "ids_btn_delete"), captionOn(done, "ids_btn_done"), captionOn(back, "ids_btn_back")})
            m.clips.push_back(c);
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "entername.swf", m.folder = "movies";
        const Clip ok = button("en_btn_ok", 412, 400, 90, 40), cancel = button("en_btn_cancel", 0, 0, 90, 40);
        m.clips = {drawn(sprite("", 312, 284, 400, 200, 0xFF303050),
                         {rect(0, 0, 400, 200, 0, 0xFFC0A060), rect(50, 46, 300, 40, 0xFF202040),
                          wordsAround(200, 22, 2, "WHAT IS YOUR NAME?", 0xFFFFE0A0)}),
                   inFont(typing(text("edit_name", 362, 330, 300, 40))), ok, captionOn(ok, "ids_btn_ok"),
                   with(sprite("command_buttons", 522, 400, 90, 4, 0xFF303050, 2),
                        {form("cancel_none", 0, {}), form("cancel_form", 1, {cancel, captionOn(cancel, "ids_btn_cancel")})})};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "dialogs.swf", m.folder = "movies";
        int frame = 0;
        for (const Level& l : makeLevels()) {
            for (int finish = 0; finish < 2; ++finish) {
                const std::string name = l.name + (finish ? "_finish" : "_start");
                int frames = 0;
                const int bubbles = static_cast<int>((finish ? l.finishLines : l.startLines).size());
                std::vector<Label> labels = dialogLabels(name, bubbles, !finish && l.startZooms, &frames);
                // The speech bubble stands only on the frames where a bubble waits with its words,
                // so that no empty bubble shows while the clip plays on to the next one.
                Clip c =
                    on(stopping(
                           labelled(sprite(name, kBubbleX, kBubbleY, kBubbleW, kBubbleH, kInvisible, frames),
                                    labels),
                           false, true),
                       frame, frame);
                for (const Label& label : labels) {
                    if (label.name.rfind("ids_dialog_", 0) != 0) continue;
                    Clip bubble = on(drawn(sprite("", 0, 0, 0, 0), speechBubble()), label.frame, label.frame);
                    bubble.depth = kFormDepth;
                    c.children.push_back(bubble);
                }
                c.depth = kFormDepth;
                m.clips.push_back(c);
                m.labels.push_back({frame, name});
                ++frame;
            }
        }
        m.frames = frame;
        m.clips.push_back(wire(sprite("WorkArea", 0, 0, kWidth, kHeight, 0x01000000)));
        // The bubble's words and the skip button stand over every bubble.
        Clip words = text("TextPanel", kBubbleX + 20, kBubbleY + 12, kBubbleW - 40, kBubbleH - 24);
        words.wrap = true;
        // Not the scene's own skip, which the cut scenes show at the bottom.
        Clip skip = button("skip_btn", 854, 20, 150, 40);
        Clip skipWords = captionOn(skip, "ids_btn_skip_dialog");
        words.depth = kFormDepth + 1, skip.depth = kFormDepth + 2, skipWords.depth = kFormDepth + 3;
        m.clips.push_back(words);
        m.clips.push_back(skip);
        m.clips.push_back(skipWords);
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "loading.swf", m.folder = "movies", m.background = 0xFF101020;
        // The spinner: a ring of twelve dots, the lit one going round.
        std::vector<Art> spinner;
        constexpr int kDots = 12;
        for (int i = 0; i < kDots; ++i) {
            const double t = 2 * 3.14159265358979 * i / kDots;
            const int x = 32 + static_cast<int>(26 * std::sin(t)) - 5, y = 32 - static_cast<int>(26 * std::cos(t)) - 5;
            spinner.push_back(ellipse(x, y, 10, 10, 0xFF606080));
            spinner.push_back(during(ellipse(x - 2, y - 2, 14, 14, 0xFFFFE0A0), i));
        }
        m.clips = {drawn(sprite("", 0, 0, 0, 0), {wordsAround(512, 250, 5, "LOADING", 0xFFFFE0A0)}),
                   drawn(sprite("spinner", 480, 330, 64, 64, 0x00000000, 12), spinner),
                   inFont(text("level_name_text", 312, 600, 400, 40), kBigFont)};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "mainpanel-inventory.swf", m.folder = "movies";
        // The task list's rows stand a quarter of its height apart, in its own units: drawn twice
        // as high, its 40 units are 80 pixels, so its rows are 20 pixels apart, room for the list
        // font's 16-pixel lines, while its height, two rows and the hidden third stay as the
        // panel counts them.
        Clip textPlace = sprite("TextPlace", 200, kPanelTop, 320, kTaskPlaceHeight / kTaskPlaceScale, kInvisible);
        textPlace.ox = -160;
        textPlace.scaleY = kTaskPlaceScale;
        const Clip hint = wire(sprite("mp_hint_btn", 400, kPanelTop + 30, 60, 60, 0xFF60A0E0, 20)),
                   menu = button("mp_menu_btn", 560, kPanelTop + 30, 60, 60),
                   tasks = button("mp_task_btn", 640, kPanelTop + 30, 60, 60),
                   skip = wire(labelled(sprite("mp_skip_btn", 720, kPanelTop + 30, 60, 60, 0xFF60E0A0, 30), {{20, "fade_out"}})),
                   left = button("btn_left", 800, kPanelTop + 40, 30, 60), right = button("btn_right", 980, kPanelTop + 40, 30, 60);
        // The hero's bubble: its words wrap at its width, as the message box's do, so that a long
        // message stays inside it and on the screen.
        Clip bubbleWords = text("DialogText", 620, 450, 240, 100);
        bubbleWords.wrap = true;
        m.clips = {wire(drawn(sprite("mainpanel", 0, kPanelTop, kWidth, kHeight - kPanelTop, 0xFF403020),
                              {rect(0, 0, kWidth, 6, 0xFFC0A060), rect(0, 6, kWidth, 3, 0xFF201008)})),
                   sprite("ObjField", 30, kPanelTop + 10, 340, 130, 0x20FFFFFF),
                   textPlace,
                   sprite("TaskText", 200, kPanelTop + 100, 8, 8, kInvisible),
                   hint, menu, tasks, skip, left,
                   sprite("Inv_flag", 840, kPanelTop + 40, 8, 8, kInvisible),
                   right,
                   // Words under the round controls, arrows on the inventory's.
                   caption(hint.x - 10, hint.y + 62, 80, 20, "ids_btn_hint", kLabelFont, kLightInk),
                   caption(menu.x - 10, menu.y + 62, 80, 20, "ids_btn_menu", kLabelFont, kLightInk),
                   caption(tasks.x - 10, tasks.y + 62, 80, 20, "ids_btn_tasks", kLabelFont, kLightInk),
                   caption(skip.x - 10, skip.y + 62, 80, 20, "ids_btn_skip", kLabelFont, kLightInk),
                   glyph(hint, {ellipse(10, 10, 40, 40, 0xFFFFFFFF, 0xFF204060), wordsAround(30, 30, 4, "?", 0xFF204060)}),
                   glyph(menu, {rect(12, 16, 36, 6, kLabelInk), rect(12, 27, 36, 6, kLabelInk), rect(12, 38, 36, 6, kLabelInk)}),
                   glyph(tasks, {rect(12, 8, 36, 44, 0xFFFFFFF0, kLabelInk), rect(18, 18, 24, 3, kLabelInk),
                                 rect(18, 28, 24, 3, kLabelInk), rect(18, 38, 24, 3, kLabelInk)}),
                   glyph(skip, {polygon({{14, 14}, {30, 30}, {14, 46}}, kLabelInk), polygon({{30, 14}, {46, 30}, {30, 46}}, kLabelInk)}),
                   glyph(left, {polygon({{22, 15}, {22, 45}, {8, 30}}, kLabelInk)}),
                   glyph(right, {polygon({{8, 15}, {8, 45}, {22, 30}}, kLabelInk)}),
                   drawn(sprite("heroava", 900, 470, 100, 130, 0xFFA08060, 4),
                         {rect(0, 0, 100, 130, 0xFF5070A0), ellipse(20, 20, 60, 70, 0xFFF0C8A0, 0xFF402010),
                          polygon({{18, 45}, {25, 12}, {50, 5}, {75, 12}, {82, 45}, {70, 25}, {30, 25}}, 0xFF603010),
                          ellipse(35, 48, 8, 8, 0xFF203040), ellipse(57, 48, 8, 8, 0xFF203040),
                          polygon({{38, 70}, {62, 70}, {50, 78}}, 0xFFA03030), rect(15, 95, 70, 35, 0xFF306030)}),
                   // The bubble is the menus' dark slate, whole: its words are white.
                   wire(sprite("dialog_anim", 600, 430, 280, 150, 0xFF303050, 30)),
                   bubbleWords};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "cursor.swf", m.folder = "movies";
        // An arrow with its tip on the pointer: white, with a red bar where a click is blocked,
        // all red while a penalty lasts.
        const std::vector<std::pair<int, int>> arrow = {{0, 0}, {0, 19}, {5, 15}, {9, 23}, {12, 22}, {8, 14}, {14, 14}};
        m.clips = {labelled(drawn(sprite("default_cursor", 0, 0, 24, 24, kInvisible, 3),
                                  {during(polygon(arrow, 0xFFFFFFFF, 0xFF000000), 0, 2),
                                   during(ellipse(10, 10, 14, 14, 0xFFE02020, 0xFF000000), 1),
                                   during(rect(12, 15, 10, 4, 0xFFFFFFFF), 1),
                                   during(polygon(arrow, 0xFFFF3030, 0xFF000000), 2)}),
                            {{0, "default_cursor"}, {1, "over_blocked"}, {2, "cursor_penalty"}})};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "_console.swf", m.folder = "movies";
        m.clips = {drawn(sprite("console", 0, 0, kWidth, 400, 0xC0000000),
                         {words(kWidth - 200, 8, 2, "CONSOLE", 0xFF80FF80), rect(0, 398, kWidth, 2, 0xFF80FF80)}),
                   sprite("auto_complete", 20, 400, 400, 200, 0xC0202020)};
        out.push_back(m);
    }

    out.push_back(cutScene("intro.swf", 60, 0xFF102030, true, "PROLOGUE"));
    {
        Movie m;
        m.file = "room.swf", m.folder = "levels";
        // The study: a papered wall over a wooden floor, a window, two shelves, a fireplace, a
        // chest of drawers; the objects stand on them.
        std::vector<Art> study = {rect(0, 0, kWidth, 440, 0xFF7A6A90)};
        for (int x = 0; x < kWidth; x += 64) study.push_back(rect(x + 28, 0, 8, 440, 0xFF6E5E84));
        study.push_back(rect(0, 440, kWidth, 328, 0xFF8A6038));
        for (int y = 470; y < kHeight; y += 40) study.push_back(rect(0, y, kWidth, 3, 0xFF6A4020));
        for (const Art& a : {rect(0, 430, kWidth, 14, 0xFF4A3020), rect(560, 40, 200, 160, 0xFFB0D8F0, 0xFF402010),
                             rect(560, 40, 200, 8, 0xFF603818), rect(656, 40, 8, 160, 0xFF603818),
                             rect(560, 116, 200, 8, 0xFF603818), ellipse(690, 60, 40, 26, 0xFFFFFFFF),
                             rect(120, 170, 220, 12, 0xFF603818, kInk), rect(380, 190, 140, 12, 0xFF603818, kInk),
                             rect(580, 290, 100, 12, 0xFF603818, kInk), rect(680, 170, 90, 12, 0xFF603818, kInk),
                             rect(270, 482, 180, 80, 0xFF704020, kInk), rect(490, 560, 120, 10, 0xFF603818, kInk)})
            study.push_back(a);
        // The key's lock, a use-item target, shows itself only while the carried key (whose
        // corner is the pointer) is within 20 pixels of the lock's origin: the lock stands on its
        // centre, and the room draws a chest left of the door with a keyhole there, so the key
        // brought onto the keyhole shows the lock and a click there uses it.
        const Clip lock = centred(object("lock", 780, 440, 40, 40, shifted(lockPicture(), -20, -20)));
        const int keyholeX = lock.x, keyholeY = lock.y;
        for (const Art& a : {rect(keyholeX - 60, keyholeY - 48, 120, 84, 0xFF6A4020, kInk),
                             rect(keyholeX - 60, keyholeY - 48, 120, 16, 0xFF5A3418, kInk),
                             rect(keyholeX - 14, keyholeY - 10, 28, 30, 0xFFC0A040, kInk),
                             ellipse(keyholeX - 4, keyholeY - 4, 8, 8, kInk), rect(keyholeX - 2, keyholeY + 2, 4, 10, kInk)})
            study.push_back(a);
        m.clips = {levelArea(),
                   drawn(sprite("clickarea", 0, 0, kWidth, kHeight, 0xFF6A5A40), study),
                   drawn(sprite("fireplace", 60, 300, 160, 200, 0xFF803020),
                         {rect(0, 0, 160, 200, 0xFF904030, kInk), rect(0, 0, 160, 20, 0xFF503020, kInk),
                          rect(30, 60, 100, 140, 0xFF201010, kInk), ellipse(50, 120, 60, 80, 0xFFFF8020),
                          ellipse(65, 145, 30, 55, 0xFFFFE060), rect(40, 188, 80, 12, 0xFF603010)}),
                   drawn(sprite("curtain", 800, 40, 150, 250, 0xFF802060, 8),
                         {rect(0, 0, 150, 10, 0xFF402010), polygon({{0, 10}, {75, 10}, {40, 250}, {0, 250}}, 0xFF902070, kInk),
                          polygon({{75, 10}, {150, 10}, {150, 250}, {110, 250}}, 0xFF902070, kInk)}),
                   drawn(stopping(sprite("drawer", 300, 420, 120, 60, 0xFF604020, 10), false, true),
                         {rect(0, 0, 120, 60, 0xFF805028, kInk), rect(8, 8, 104, 44, 0xFF704020, kInk),
                          rect(45, 26, 30, 8, 0xFFE0C040, kInk)}),
                   drawn(sprite("door", 880, 320, 100, 240, 0xFF402010),
                         {rect(0, 0, 100, 240, 0xFF603010, kInk), rect(12, 14, 76, 90, 0xFF704020, kInk),
                          rect(12, 124, 76, 100, 0xFF704020, kInk), ellipse(80, 120, 12, 12, 0xFFE0C040, kInk)}),
                   object("cup_1", 250, 200, 40, 40, cupPicture()),
                   object("cup_2", 600, 250, 40, 40, cupPicture()),
                   object("book", 420, 150, 60, 40, bookPicture()),
                   object("candle", 150, 120, 20, 50, candlePicture()),
                   object("clock", 700, 120, 50, 50, clockPicture()),
                   drawn(stopping(sprite("bird", 500, 60, 50, 40, kInvisible, kBirdFrames), false, true),
                         birdPicture(kBirdFrames)),
                   object("key", 350, 520, 40, 20, keyPicture()),
                   object("vase_1", 520, 500, 40, 60, vasePicture(0xFF40A0A0)),
                   lock};
        m.points = {{"free", {480, 350}}};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "closeup.swf", m.folder = "levels";
        const Clip zoomOut = button("ZoomOutBtn", 772, 134, 40, 40);
        // The vase's place: its outline drawn on the shelf, and the vase itself (the part, hidden
        // until the vase is dropped there) standing on its centre, where the drop is measured from.
        constexpr int kVaseX = 250, kVaseY = 120, kVaseW = 40, kVaseH = 58;
        std::vector<Art> area = {
            rect(0, 0, 600, 400, 0xFF7A6A90, kInk), rect(150, kVaseY + kVaseH / 2, 300, 16, 0xFF603818, kInk),
            wordsAround(300, 26, 2, "WHERE DOES THE VASE GO?", 0xFFFFFFFF),
            wordsAround(300, 52, 2, "BRING IT FROM THE ROOM, PUT IT ON ITS OUTLINE.", 0xFFFFFFFF),
            polygon(vaseOutline(kVaseX - kVaseW / 2, kVaseY - kVaseH / 2), 0x40FFFFFF, 0xFFFFFFFF)};
        m.clips = {sprite("bg_alfa", 0, 0, kWidth, kHeight, 0x80000000),
                   with(sprite("LevelArea", 212, 134, 600, 400, 0xFF506070),
                        {drawn(sprite("WorkArea", 0, 0, 600, 400, 0xFF607080), area),
                         centred(object("vase_sz", kVaseX, kVaseY, 60, 90,
                                        shifted(vasePicture(0xFF40A0A0), -kVaseW / 2, -kVaseH / 2)))}),
                   zoomOut, glyph(zoomOut, {rect(10, 18, 20, 4, kLabelInk)})};
        m.points = {{"vase_home", {462, 254}}};
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "letters.swf", m.folder = "levels", m.background = 0xFF304030;
        m.clips = {levelArea()};
        const char* const kClips[] = {"N_letter", "O_letter_1", "O_letter_2", "M_letter"};
        for (int i = 0; i < 4; ++i)
            m.clips.push_back(drawn(sprite(kClips[i], 312 + 110 * i, 300, 80, 100, 0xFFF0E0C0),
                                    {rect(0, 0, 80, 100, 0, 0xFF604020), rect(4, 4, 72, 92, 0, 0xFFC0A070),
                                     words(19, 22, 8, std::string(1, kClips[i][0]), 0xFF402010)}));
        m.clips.push_back(drawn(sprite("", 0, 0, 0, 0),
                                {wordsAround(512, 180, 4, "MAKE THE WORD", 0xFFFFE0A0),
                                 wordsAround(512, 236, 2, "CLICK TWO LETTERS TO SWAP THEM", 0xFFFFE0A0)}));
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "puzzle.swf", m.folder = "levels";
        m.clips = {levelArea(), sprite("WorkArea", 0, 0, kWidth, kPanelTop, 0xFF405040),
                   [] {
                       std::vector<Art> whole;
                       for (int q = 0; q < 4; ++q)
                           for (const Art& a : quarterPicture(q, (q % 2) * 200, (q / 2) * 150, 200, 150)) whole.push_back(a);
                       return drawn(stopping(sprite("pzl_picture", 312, 100, 400, 300, 0xFF8090A0, 12), true, true), whole);
                   }()};
        const int homes[4][2] = {{312, 100}, {512, 100}, {312, 250}, {512, 250}};
        for (int i = 0; i < 4; ++i) {
            Clip marker = sprite("pzl_home" + std::to_string(i + 1), homes[i][0], homes[i][1], 4, 4, kInvisible);
            m.clips.push_back(centred(marker));
        }
        std::vector<Clip> pieces;
        // The largest piece starts placed: the first one is drawn a little wider.
        for (int i = 0; i < 4; ++i)
            pieces.push_back(drawn(sprite("pzl_Piece" + std::to_string(i + 1), homes[i][0], homes[i][1], i == 0 ? 200 : 196,
                                          150, 0xFF000000 | (0x305070 + 0x201008 * i)),
                                   quarterPicture(i, 0, 0, i == 0 ? 200 : 196, 150)));
        m.clips.push_back(with(sprite("pzl_pieces", 0, 0, 4, 4, kInvisible), pieces));
        // The turn square: a round arrow and its word.
        m.clips.push_back(drawn(
            sprite("RotateArea", 760, 440, 120, 120, 0xFF705030),
            {rect(0, 0, 120, 120, 0xFF705030, 0xFFC0A060), ellipse(30, 22, 60, 60, 0, 0xFFFFE0A0),
             ellipse(31, 23, 58, 58, 0, 0xFFFFE0A0), polygon({{82, 40}, {98, 56}, {78, 60}}, 0xFFFFE0A0),
             wordsAround(60, 100, 2, "TURN", 0xFFFFE0A0)}));
        m.clips.push_back(drawn(
            sprite("", 0, 0, 0, 0),
            {wordsAround(512, 30, 2, "PICK A PIECE UP WITH A CLICK, TURN IT UPRIGHT WITH TURN", 0xFFFFE0A0),
             wordsAround(512, 56, 2, "OR THE RIGHT BUTTON, THEN CLICK ITS PLACE IN THE PICTURE.",
                         0xFFFFE0A0)}));
        for (int i = 0; i < 4; ++i)
            // Low enough for a piece of any turn to stay above the heads-up panel, whose clips
            // take presses.
            m.clips.push_back(sprite("PuzzleArea" + std::to_string(i), 20 + 190 * i, 430, 170, 30, 0x30FFFFFF));
        out.push_back(m);
    }
    {
        Movie m;
        m.file = "rotator.swf", m.folder = "levels", m.background = 0xFF302040;
        m.clips = {levelArea()};
        const int centres[4][2] = {{437, 234}, {587, 234}, {437, 384}, {587, 384}};
        for (int i = 0; i < 4; ++i)
            m.clips.push_back(drawn(centred(sprite("piece" + std::to_string(i + 1), centres[i][0], centres[i][1], 150, 150,
                                                   0xFF000000 | (0x806040 + 0x102030 * i))),
                                    quarterPicture(i, -75, -75, 150, 150)));
        m.clips.push_back(drawn(sprite("", 0, 0, 0, 0),
                                {wordsAround(512, 60, 2, "CLICK A TILE TO TURN IT A QUARTER.", 0xFFFFE0A0),
                                 wordsAround(512, 86, 2, "TURN EVERY TILE UPRIGHT.", 0xFFFFE0A0)}));
        out.push_back(m);
    }
    out.push_back(cutScene("outro.swf", 45, 0xFF201008, false, "THE END"));
    return out;
}

void place(const Clip& c, const std::string& parentPath, const std::string& parentName, int px, int py, int rootFrame,
           std::vector<std::pair<std::string, int>> gotos, std::vector<Placed>* out) {
    const int x = px + c.x, y = py + c.y;
    const int h = c.h * c.scaleY, oy = c.oy * c.scaleY;
    const std::string path = c.name.empty() ? parentPath : parentPath.empty() ? c.name : parentPath + "." + c.name;
    if (!parentName.empty() && c.firstFrame > 0) gotos.push_back({parentName, c.firstFrame});
    if (!c.name.empty())
        out->push_back({c.name, path, c.kind, x + c.ox, y + oy, x + c.ox + c.w, y + oy + h, c.frames, c.labels,
                        c.wired, rootFrame, gotos});
    for (const Clip& child : c.children) place(child, path, c.name, x, y, rootFrame, gotos, out);
}

}  // namespace

const std::vector<Movie>& movies() {
    static const std::vector<Movie> all = makeMovies();
    return all;
}

const Movie* findMovie(const std::string& file) {
    for (const Movie& m : movies())
        if (m.file == file) return &m;
    return nullptr;
}

const std::vector<Level>& levels() {
    static const std::vector<Level> all = makeLevels();
    return all;
}

const Level* findLevel(const std::string& name) {
    for (const Level& l : levels())
        if (l.name == name) return &l;
    return nullptr;
}

const char* startLevel() { return "intro"; }

std::vector<std::string> soundNames() {
    std::set<std::string> names = {"wrong_click", "mini_game_complete", "use_help", "help", "mm_arrow_click",
                                   "mm_ambient", "task_complete", "dialog_bubble_click_ph", "page_select",
                                   "page_slide", "click1", "glass_collection", "close_up_ph", "right_object",
                                   "default_btn_click"};
    for (const Level& l : levels()) {
        names.insert(l.name + "_ambient");
        for (const auto& s : l.sounds) names.insert(std::get<0>(s));
        // Hidden-object scenes give every element's clip a start sound.
        if (l.type == "hidden")
            for (const auto& [group, entries] : l.groups)
                if (group != "minilevels" && group != "effects")
                    for (const auto& e : entries) names.insert(e.first + "_sndstart");
        for (const auto& [group, entries] : l.groups)
            if (group == "minilevels")
                for (const auto& e : entries) names.insert(e.first + "_sndstart");
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> musicFiles() { return {"menu_theme.ogg", "intro_theme.ogg"}; }

std::vector<std::string> effectNames() {
    std::set<std::string> names = {"on_win_effect", "firework", "lupa_ready_runningsparkle", "skip_minigame_ready",
                                   "Item_Appear", "Item_Disappear", "task_appear", "task_complete", "test"};
    for (const Level& l : levels())
        for (const auto& [group, entries] : l.groups)
            if (group == "effects")
                for (const auto& e : entries) names.insert(e.second);
    return {names.begin(), names.end()};
}

std::vector<std::string> fontNames() { return {"debug_font", "tahoma_b_13", "Vernada_BOLD_16", "BookmanC_18_italic"}; }

std::string fontTexture(const std::string& font) {
    std::string lower = font;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower + ".png";
}

std::vector<std::string> treeOrder(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return a.size() < b.size();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    return names;
}

std::vector<Placed> placedClips(const Movie& m) {
    std::vector<Placed> out;
    for (const Clip& c : m.clips) place(c, "", "", 0, 0, c.firstFrame, {}, &out);
    return out;
}

}  // namespace demo
