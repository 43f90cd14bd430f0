#include "game.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/ascii.h"
#include "common/file_kinds.h"
#include "console.h"
#include "data/content.h"
#include "kelvor.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kWallDistance = 128;
constexpr uint32_t kClipMask = KELVOR_WALL_BLOCKING | (uint32_t{KELVOR_SPRITE_BLOCKING} << 16);
constexpr int32_t kWalkSpeed = 64;                // map units per frame
constexpr int32_t kTurnSpeed = 24;                // engine angle units per frame
constexpr int32_t kMouseTurn = 2;                 // engine angle units per pixel of x
constexpr int32_t kPitchQuarters = 4;             // pixels of y per degree of pitch
constexpr int32_t kMaxPitch = 60;                 // degrees up or down
constexpr size_t kProgramCapacity = 65536;
constexpr int32_t kScreenshotLimit = 9999;

// Key positions (USB usage ids) the game reads.
enum : int32_t {
    kKeyA = 4, kKeyD = 7, kKeyE = 8, kKeyF = 9, kKeyS = 22, kKeyW = 26, kKeyEnter = 40,
    kKeyEscape = 41, kKeyBackspace = 42, kKeySpace = 44, kKeyGrave = 53, kKeyF12 = 69,
    kKeyRight = 79, kKeyLeft = 80, kKeyDown = 81, kKeyUp = 82, kKeyPadEnter = 88, kKeyLeftCtrl = 224,
};

struct Actor {
    int32_t sprite;
    std::vector<uint8_t> storage;  // ActorState followed by its program
    ActorState *state() { return reinterpret_cast<ActorState *>(storage.data()); }
};

// What the player does this frame, from the keyboard and mouse or the autopilot.
struct Intent {
    int32_t forward = 0;  // -1, 0, 1
    int32_t turn = 0;     // -1, 0, 1
    int32_t mouseX = 0, mouseY = 0;
    bool use = false;
    bool fire = false;
};

struct Game {
    GameOptions options;
    GameStatus status;
    MapData *map = nullptr;  // the live map: the renderer's working copy
    int32_t pitchQuarters = 0;
    bool mouseGrabbed = false;
    std::set<int32_t> openingDoors;  // sectors whose doors are rising
    bool quit = false;
    int32_t waypoint = 0;
    int32_t wanderTurn = 0;
    int32_t shots = 0;
    int32_t levelIndex = -1;  // in the script's level list; -1 for a map given by file
    std::unique_ptr<ConscriptContext> script;
    std::vector<Actor> actors;
    TypedLine typed;
    DisplayList hud{};
    DisplayList console{};
};

Game *game = nullptr;  // the one running game, for the engine's callbacks
std::atomic<bool> quitRequested{false};
CommandQueue commands;  // from the engine's text console, run on the game thread

// Headless runs (and any run with --virtual-clock) keep game time on a virtual
// clock: each frame is 16 ms of game time however fast the machine runs, and
// every reading moves the clock on by 1 ms so that waits for the next tick
// always end. The render thread paces itself by the same clock, so a window
// draws as fast as the game runs.
std::atomic<uint32_t> virtualMilliseconds{1};
// Readings of the virtual clock by other threads than the game's: the render
// thread reads it at the start and at the end of every pass.
std::atomic<uint32_t> otherReadings{0};
std::atomic<std::thread::id> gameThread;

uint32_t VirtualClock()
{
    if (std::this_thread::get_id() != gameThread.load(std::memory_order_relaxed))
        otherReadings.fetch_add(1, std::memory_order_relaxed);
    return virtualMilliseconds.fetch_add(1) + 1;
}

// On the virtual clock with a window, the game waits after each frame until
// the render thread reads the clock again (at the start or the end of a
// pass). So the renderer draws a picture for about every other game frame
// instead of being left behind, and every pass sees 16 ms of game time go by
// and does not sleep. A renderer that stopped drawing keeps the game waiting
// no more than 100 ms a frame.
void WaitForRenderPass()
{
    uint32_t seen = otherReadings.load(std::memory_order_relaxed);
    for (int i = 0; i < 2000 && otherReadings.load(std::memory_order_relaxed) == seen && !quitRequested.load(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

int32_t Cos(int32_t a) { return KELVOR_ANIMATE_GetValueFromSinTable(a + 512); }
int32_t Sin(int32_t a) { return KELVOR_ANIMATE_GetValueFromSinTable(a); }

int32_t AngleTo(int32_t dx, int32_t dy)
{
    double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 1024.0 / M_PI;
    return static_cast<int32_t>(std::lround(a)) & 2047;
}

void Say(const char *text) { KELVOR_CONSOLE_PrintFormatted("%s\r\n", text); }

const char *Quote(int32_t number)
{
    for (int32_t i = 0; i < game->script->quoteCount && i < static_cast<int32_t>(std::size(game->script->quotes)); ++i)
        if (game->script->quotes[i].number == number) {
            static char text[sizeof QuoteEntry::text + 1];
            std::memcpy(text, game->script->quotes[i].text, sizeof QuoteEntry::text);
            text[sizeof QuoteEntry::text] = 0;
            return text;
        }
    return "";
}

// Requests of the actor scripts.
int32_t OnActorRequest(int32_t request, int32_t value, SpriteRecord *sprite)
{
    switch (request) {
    case KELVOR_REQUEST_ADD_PLAYER_HEALTH:
        if (!game->status.god || static_cast<int16_t>(value) > 0) game->status.health += static_cast<int16_t>(value);
        return 0;
    case KELVOR_REQUEST_PLAYER_HEALTH:
        return game->status.health;
    case KELVOR_REQUEST_GLOBAL_SOUND:
        KELVOR_RTSMANAGER_Play(value);
        return 0;
    case KELVOR_REQUEST_QUOTE:
        Say(Quote(value));
        return 0;
    case KELVOR_REQUEST_PLAYER_DISTANCE:
        if (!sprite) return 0x7FFFFFFF;
        return std::abs(sprite->x - game->status.x) + std::abs(sprite->y - game->status.y);
    case KELVOR_REQUEST_CAN_SEE_TARGET:
        if (!sprite) return 0;
        return KELVOR_ANIMATE_CanSee(sprite->x, sprite->y, sprite->z - 256, sprite->sector, game->status.x,
                                     game->status.y, game->status.z, game->status.sector);
    default:
        return 0;
    }
}

void OnSystemCommand(uint32_t command, uintptr_t)
{
    if (command == KELVOR_SYSCMD_CLOSE) quitRequested.store(true);
}

// The engine's text console calls this on its own thread: the command waits
// for the game thread, which owns the game's state.
int32_t OnConsoleCommand(const char *command, uintptr_t)
{
    commands.Push(command ? command : "");
    return 1;
}

void OnDoorOpened(uintptr_t) { Say(Quote(kQuoteDoorOpened)); }

// Map file names as the script lists them: "e1l2" gives "E1L2.MAP". A
// path is taken as it stands, with ".MAP" added when it has no extension.
std::string MapFileName(const std::string &name)
{
    std::string file = name;
    size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        file = kelvor::common::AsciiUppered(file);
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".MAP";
    return file;
}

int32_t ScriptLevelIndex(const Game &g, const std::string &file)
{
    const std::string_view wanted(file.c_str(), strnlen(file.c_str(), sizeof LevelEntry::file));
    for (int32_t i = 0; i < g.script->levelCount && i < static_cast<int32_t>(std::size(g.script->levels)); ++i) {
        const LevelEntry &entry = g.script->levels[i];
        if (kelvor::common::AsciiEqualIgnoringCase(std::string_view(entry.file, strnlen(entry.file, sizeof entry.file)),
                                                   wanted))
            return i;
    }
    return -1;
}

std::string ScriptLevelFile(const Game &g, int32_t index)
{
    const LevelEntry &entry = g.script->levels[index];
    return std::string(entry.file, strnlen(entry.file, sizeof entry.file));
}

// Gives every sprite that shows an actor's tile that actor's behaviour.
void PlaceActors(Game &g)
{
    g.actors.clear();
    for (int32_t a = 0; a < g.script->actorCount && a < 240; ++a) {
        for (int32_t s = 0; s < g.map->spriteCount; ++s) {
            if (g.map->sprites[s].tile != g.script->actors[a].tile) continue;
            Actor actor;
            actor.sprite = s;
            actor.storage.assign(sizeof(ActorState) + kProgramCapacity + 8, 0);
            KELVOR_CONACTORCOMPILER_Assemble(a, actor.state()->code);
            actor.state()->sprite = &g.map->sprites[s];
            actor.state()->life = static_cast<uint16_t>(g.script->actors[a].value);
            g.actors.push_back(std::move(actor));
        }
    }
    KELVOR_CONSOLE_PrintFormatted("%zu actor(s) placed.\r\n", g.actors.size());
}

// The player at --start's place, when it lies in a sector of the map.
void StartAt(Game &g, const StartPlace &place)
{
    GameStatus &s = g.status;
    int32_t sector = s.sector;
    KELVOR_ANIMATE_UpdateSector(place.x, place.y, &sector);
    if (sector < 0) {
        std::fprintf(stderr, "tarvik: --start %d,%d lies in no sector of %s: playing from its start\n", place.x, place.y,
                     s.level.c_str());
        return;
    }
    s.x = place.x;
    s.y = place.y;
    s.z = place.z;
    s.sector = static_cast<int16_t>(sector);
    s.angle = place.angle & 2047;
}

// Loads a map and puts the player at its start. The level before stays when
// the map cannot be loaded.
bool LoadLevel(Game &g, const std::string &file)
{
    auto level = std::make_unique<MapData>();
    if (!KELVOR_MAP_Load(file.c_str(), level.get())) return false;
    if (level->startSector < 0 || level->startSector >= level->sectorCount) {
        KELVOR_CONSOLE_PrintFormatted("Map '%s' has no start sector.\r\n", file.c_str());
        return false;
    }
    // Rising doors of the level before would keep writing into this one.
    KELVOR_INCREMENTATOR_Destroy();
    KELVOR_INCREMENTATOR_Initialize();
    g.openingDoors.clear();
    if (!KELVOR_GFX_SetMap(level.get())) return false;
    // The sprite-sector lists write each sprite's sector into the live map.
    KELVOR_GFX_LockMap();
    KELVOR_ANIMATE_Initialize();
    KELVOR_GFX_UnlockMap();
    g.map = KELVOR_GFX_GetMapAddress();
    if (!g.map) return false;

    GameStatus &s = g.status;
    s.level = file;
    ++s.levelsEntered;
    s.x = level->startX;
    s.y = level->startY;
    s.sector = level->startSector;
    s.angle = level->startAngle & 2047;
    s.z = KELVOR_ANIMATE_GetFloorHeight(s.sector, s.x, s.y) - kEyeHeight;
    if (g.options.start && s.levelsEntered == 1) StartAt(g, *g.options.start);
    g.pitchQuarters = 0;
    s.pitch = 0;
    g.waypoint = 0;
    KELVOR_ANIMATE_ChangeCurrentSector(s.sector);
    KELVOR_ANIMATE_SetCurrentPosition(s.x, s.y, s.z);
    g.levelIndex = ScriptLevelIndex(g, fs::path(file).filename().string());
    KELVOR_CONSOLE_PrintFormatted("Entering %s.\r\n", file.c_str());
    PlaceActors(g);
    return true;
}

// The map given to play instead of the first level, looked up as the engine
// finds any game file: a path, else the mod's file, else the archive's.
// 0 when it is a map, else 2 (reported).
int CheckStartMap(const std::string &map)
{
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!KELVOR_GRPMANAGER_GetFileData(map.c_str(), &data, &size)) {
        std::fprintf(stderr, "tarvik: '%s' not found\n", map.c_str());
        return 2;
    }
    bool isMap = kelvor::common::IsKind(kelvor::common::FileKind::MapFile, {data, size}, size);
    std::free(data);
    if (isMap) return 0;
    std::fprintf(stderr, "tarvik: '%s' is not a map file\n", map.c_str());
    return 2;
}

enum class Started { kYes, kEngineFailed, kNoSuchMap };

Started StartEngine(Game &g)
{
    const GameFiles &files = g.options.files;
    if (!KELVOR_Initialize(files.archive.c_str(), files.soundBank.c_str())) return Started::kEngineFailed;
    if (!files.modFolder.empty()) KELVOR_GRPMANAGER_SetSecondSearchDir(files.modFolder.c_str());
    if (!g.options.map.empty() && CheckStartMap(g.options.map) != 0) return Started::kNoSuchMap;
    if (!KELVOR_ART_Initialize()) return Started::kEngineFailed;
    if (!KELVOR_SOUND_Initialize(nullptr)) Say("No sound device: the game runs silent.");
    KELVOR_INCREMENTATOR_Initialize();
    KELVOR_CONSOLE_SetGraphicConsoleParams(kFontBase, kTileConsoleBack);
    KELVOR_CONSOLE_SetConsoleCallback(OnConsoleCommand, 0);
    if (g.options.textConsole) KELVOR_CONSOLE_ShowTextConsole(0);
    if (!KELVOR_GFX_Initialize(g.options.renderer.c_str())) {
        std::fprintf(stderr, "tarvik: cannot start the renderer '%s'\n", g.options.renderer.c_str());
        return Started::kEngineFailed;
    }
    KELVOR_GFX_SetSystemCommandCallback(OnSystemCommand, 0);
    KELVOR_ANIMATE_Initialize();
    KELVOR_GFX_SetMeshForTile(kTileBeacon, kBeaconModel, kBeaconScale);

    g.script = std::make_unique<ConscriptContext>();
    std::memset(g.script.get(), 0, sizeof(ConscriptContext));
    int32_t errors = KELVOR_CONSCRIPT_Compile("GAME.CON", g.script.get());
    KELVOR_CONSOLE_PrintFormatted("Scripts compiled with %d error(s): %d actor(s), %d state(s), %d level(s).\r\n",
                                  errors, g.script->actorCount, g.script->stateCount, g.script->levelCount);
    KELVOR_CONACTORCOMPILER_SetConscriptContext(g.script.get());
    KELVOR_CONVM_SetFunctionCallback(OnActorRequest);

    std::string first = g.options.map;
    if (first.empty()) {
        if (g.script->levelCount < 1) {
            Say("The scripts name no level.");
            return Started::kEngineFailed;
        }
        first = ScriptLevelFile(g, 0);
    }
    if (!LoadLevel(g, first)) return Started::kEngineFailed;
    if (!g.options.autopilot) {
        g.mouseGrabbed = KELVOR_INPUT_SetRelativeMouse(1) != 0;
        KELVOR_CONSOLE_PrintFormatted("Mouse look %s.\r\n", g.mouseGrabbed ? "on" : "on (the window cannot hold the mouse)");
    }
    KELVOR_MUSIC_Play(kMusic, 1);
    return Started::kYes;
}

// Steers towards a point; true once there.
bool Steer(Game &g, Intent &intent, int32_t x, int32_t y)
{
    int32_t dx = x - g.status.x, dy = y - g.status.y;
    int32_t want = AngleTo(dx, dy);
    int32_t diff = ((want - g.status.angle + 1024) & 2047) - 1024;
    if (diff > kTurnSpeed / 2) intent.turn = 1;
    if (diff < -kTurnSpeed / 2) intent.turn = -1;
    if (std::abs(dx) + std::abs(dy) <= 160) return true;
    if (std::abs(diff) < 256) intent.forward = 1;
    return false;
}

// The autopilot: on the sample game's first level it walks round the pillar
// to the door, opens it, crosses the courtyard firing at the enemy and takes
// the exit. On any other map (a mod's first level too) it wanders, turning
// away from walls.
Intent Autopilot(Game &g)
{
    struct Waypoint { int32_t x, y; bool use, fire; };
    static const Waypoint route[] = {
        {1400, 1300, false, false}, {3200, 1300, false, false}, {3800, 2048, false, false},
        {5800, 2048, true, false},  {7600, 2048, false, true},  {7700, 2048, false, true},
        {kExitX, 600, false, false},    {kExitX, kExitY, false, false},
    };
    constexpr int32_t kRouteLength = static_cast<int32_t>(sizeof route / sizeof route[0]);
    Intent intent;
    if (kelvor::common::AsciiEqualIgnoringCase(fs::path(g.status.level).filename().string(), kFirstLevel)) {
        if (g.waypoint >= kRouteLength) return intent;
        const Waypoint &w = route[g.waypoint];
        if (Steer(g, intent, w.x, w.y)) {
            intent.use = w.use && g.openingDoors.empty();
            intent.fire = w.fire;
            ++g.waypoint;
        } else if (w.use && g.openingDoors.empty()) {
            intent.use = true;  // a closed door in the way: use it
        }
        return intent;
    }
    if (g.wanderTurn > 0) {
        intent.turn = 1;
        --g.wanderTurn;
    } else {
        intent.forward = 1;
    }
    return intent;
}

std::string NextScreenshotName(const Game &g)
{
    for (int32_t n = 1; n <= kScreenshotLimit; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "tarvik-%04d.tga", n);
        fs::path path = fs::path(g.options.screenshotFolder) / name;
        std::error_code error;
        if (!fs::exists(path, error) && !error) return path.string();
    }
    return {};
}

void TakeScreenshot(Game &g)
{
    std::string path = NextScreenshotName(g);
    if (path.empty()) {
        Say("No screenshot: every name up to tarvik-9999.tga is taken.");
        return;
    }
    KELVOR_GFX_TakeScreenShot(path.c_str());
    KELVOR_CONSOLE_PrintFormatted("Screenshot %s\r\n", path.c_str());
}

void RunCommand(Game &g, const std::string &line);

void ToggleConsole(Game &g)
{
    g.status.consoleOpen = !g.status.consoleOpen;
    g.typed.Clear();
}

// Keyboard and mouse: arrows or W A S D walk and turn, the mouse turns and
// looks up and down, E or Space uses, Ctrl or F fires, the backquote opens the
// console, F12 takes a screenshot, Escape closes the console or quits.
Intent Keyboard(Game &g)
{
    Intent intent;
    char text[256];
    std::string typed;
    while (KELVOR_INPUT_GetText(text, sizeof text) > 0) typed += text;
    KELVOR_INPUT_GetMouseMotion(&intent.mouseX, &intent.mouseY, nullptr);

    int32_t scancode = 0, keycode = 0, pressed = 0;
    bool enter = false;
    while (KELVOR_INPUT_GetKeyEvent(&scancode, &keycode, &pressed)) {
        if (!pressed) continue;
        if (scancode == kKeyGrave) ToggleConsole(g);
        else if (scancode == kKeyF12) TakeScreenshot(g);
        else if (g.status.consoleOpen) {
            if (scancode == kKeyEscape) ToggleConsole(g);
            else if (scancode == kKeyBackspace) g.typed.Backspace();
            else if (scancode == kKeyEnter || scancode == kKeyPadEnter) enter = true;
        } else {
            if (scancode == kKeyE || scancode == kKeySpace) intent.use = true;
            if (scancode == kKeyF || scancode == kKeyLeftCtrl) intent.fire = true;
            if (scancode == kKeyEscape) g.quit = true;
        }
    }
    if (g.status.consoleOpen) {
        // Text typed before Enter in this frame belongs to the line it ends.
        g.typed.Add(typed);
        if (enter) RunCommand(g, g.typed.Take());
        intent.use = intent.fire = false;
        return intent;  // the keys type: the player stands
    }
    if (KELVOR_INPUT_IsKeyDown(kKeyUp) || KELVOR_INPUT_IsKeyDown(kKeyW)) intent.forward += 1;
    if (KELVOR_INPUT_IsKeyDown(kKeyDown) || KELVOR_INPUT_IsKeyDown(kKeyS)) intent.forward -= 1;
    if (KELVOR_INPUT_IsKeyDown(kKeyRight) || KELVOR_INPUT_IsKeyDown(kKeyD)) intent.turn += 1;
    if (KELVOR_INPUT_IsKeyDown(kKeyLeft) || KELVOR_INPUT_IsKeyDown(kKeyA)) intent.turn -= 1;
    return intent;
}

void Move(Game &g, const Intent &intent)
{
    GameStatus &s = g.status;
    s.angle = (s.angle + intent.turn * kTurnSpeed + intent.mouseX * kMouseTurn) & 2047;
    int32_t look = g.options.invertMouse ? -intent.mouseY : intent.mouseY;
    g.pitchQuarters = std::clamp(g.pitchQuarters + look, -kMaxPitch * kPitchQuarters, kMaxPitch * kPitchQuarters);
    s.pitch = g.pitchQuarters / kPitchQuarters;
    if (intent.forward != 0 && s.sector >= 0) {
        int32_t moveX = Cos(s.angle) * kWalkSpeed * intent.forward;
        int32_t moveY = Sin(s.angle) * kWalkSpeed * intent.forward;
        if (s.noclip) {
            s.x += moveX >> 14;
            s.y += moveY >> 14;
            int32_t sector = s.sector;
            KELVOR_ANIMATE_UpdateSector(s.x, s.y, &sector);
            if (sector >= 0) s.sector = static_cast<int16_t>(sector);
        } else {
            int32_t zFile = s.z * 16;
            int32_t result = KELVOR_ANIMATE_ClipMove(&s.x, &s.y, &zFile, &s.sector, moveX, moveY, kWallDistance,
                                                     4 << 8, (kEyeHeight - 64) << 4, kClipMask);
            if (result != 0 && g.options.autopilot) g.wanderTurn = 24;  // blocked: the wanderer turns away
        }
    }
    if (s.sector >= 0) s.z = KELVOR_ANIMATE_GetFloorHeight(s.sector, s.x, s.y) - kEyeHeight;
    KELVOR_ANIMATE_SetCurrentPosition(s.x, s.y, s.z);
}

void Use(Game &g)
{
    const GameStatus &s = g.status;
    int16_t tagSector = -1, tagWall = -1, tagSprite = -1;
    int32_t distance = 0;
    KELVOR_ANIMATE_NearTag(s.x, s.y, s.z * 16, s.sector, s.angle, &tagSector, &tagWall, &tagSprite, &distance,
                           1024, 1);
    if (tagSector < 0 || tagSector >= g.map->sectorCount) return;
    SectorRecord &door = g.map->sectors[tagSector];
    if (door.lowTag != kDoorTag || g.openingDoors.count(tagSector)) return;
    g.openingDoors.insert(tagSector);
    KELVOR_INCREMENTATOR_Add(&door.ceilingZ, -1, door.floorZ + kDoorOpenCeiling, OnDoorOpened, 0);
    KELVOR_SOUND_Play(kDoorSound, 0);
}

void Fire(Game &g)
{
    const GameStatus &s = g.status;
    ++g.shots;
    KELVOR_RTSMANAGER_Play(kSoundFire);
    int16_t hitSector = -1, hitWall = -1, hitSprite = -1;
    int32_t hx = 0, hy = 0, hz = s.z * 16;
    KELVOR_ANIMATE_HitScan(s.x, s.y, s.z * 16, s.sector, Cos(s.angle), Sin(s.angle), 0, &hitSector, &hitWall,
                           &hitSprite, &hx, &hy, &hz, KELVOR_WALL_BLOCKING);
    if (hitSector >= 0)
        KELVOR_CONSOLE_PrintFormatted("Shot hits %s %d of sector %d at (%d, %d).\r\n",
                                      hitWall >= 0 ? "wall" : "surface", hitWall >= 0 ? hitWall : 0,
                                      hitSector, hx, hy);
    // The shot strikes an actor that stands in view within a narrow cone.
    for (Actor &actor : g.actors) {
        const SpriteRecord &sprite = g.map->sprites[actor.sprite];
        int32_t dx = sprite.x - s.x, dy = sprite.y - s.y;
        int32_t off = ((AngleTo(dx, dy) - s.angle + 1024) & 2047) - 1024;
        if (std::abs(off) < 64 &&
            KELVOR_ANIMATE_CanSee(s.x, s.y, s.z, s.sector, sprite.x, sprite.y, sprite.z - 256, sprite.sector))
            actor.state()->wasHit = 1;
    }
}

void RunActors(Game &g)
{
    for (Actor &actor : g.actors) {
        ActorState *state = actor.state();
        if (state->life == 0xFFFF) continue;
        KELVOR_CONVM_Execute(state);
        if (state->life == 0xFFFF) {
            g.map->sprites[actor.sprite].tile = -1;
            KELVOR_CONSOLE_PrintFormatted("Actor %d is gone.\r\n", actor.sprite);
        }
    }
}

// An exit sector takes the player to the next level of the script's list
// (after the last, back to the first; from a map given by file, the first).
void TakeExit(Game &g)
{
    if (g.status.sector < 0 || g.map->sectors[g.status.sector].lowTag != kExitTag) return;
    if (g.script->levelCount < 1) return;
    int32_t next = g.levelIndex < 0 ? 0 : (g.levelIndex + 1) % std::min(g.script->levelCount, 50);
    KELVOR_CONSOLE_PrintFormatted("Exit reached in %s.\r\n", g.status.level.c_str());
    if (!LoadLevel(g, ScriptLevelFile(g, next))) g.quit = true;
}

void RunCommand(Game &g, const std::string &line)
{
    Command command = SplitCommand(line);
    GameStatus &s = g.status;
    if (command.word.empty()) return;
    if (command.word == "help") {
        Say("Commands: help, where, map NAME, god, noclip, quit.");
    } else if (command.word == "where") {
        KELVOR_CONSOLE_PrintFormatted("%s: x %d y %d z %d sector %d angle %d pitch %d\r\n", s.level.c_str(), s.x,
                                      s.y, s.z, s.sector, s.angle, s.pitch);
    } else if (command.word == "map") {
        if (command.argument.empty())
            Say("usage: map NAME");
        else
            LoadLevel(g, MapFileName(command.argument));
    } else if (command.word == "god") {
        s.god = !s.god;
        KELVOR_CONSOLE_PrintFormatted("God mode %s.\r\n", s.god ? "on" : "off");
    } else if (command.word == "noclip") {
        s.noclip = !s.noclip;
        KELVOR_CONSOLE_PrintFormatted("No clipping %s.\r\n", s.noclip ? "on" : "off");
    } else if (command.word == "quit") {
        g.quit = true;
    } else {
        KELVOR_CONSOLE_PrintFormatted("Unknown command: %s\r\n", line.c_str());
    }
}

void Write(DisplayList &list, int32_t x, int32_t y, const std::string &text)
{
    for (char c : text) {
        if (list.count >= KELVOR_DISPLAY_LIST_ENTRIES) break;
        if (c != ' ') KELVOR_GFX_AddTileToDisplayList(kFontBase + static_cast<uint8_t>(c), x, y, &list, -1);
        x += 6;
    }
}

void Draw(Game &g)
{
    const GameStatus &s = g.status;
    std::memset(&g.hud, 0, sizeof g.hud);
    g.hud.width = 320;
    g.hud.height = 200;
    char line[96];
    std::string level = fs::path(s.level).filename().string();
    std::snprintf(line, sizeof line, "HEALTH %d  SECTOR %d  %s%s%s", s.health, s.sector, level.c_str(),
                  s.god ? "  GOD" : "", s.noclip ? "  NOCLIP" : "");
    Write(g.hud, 4, 188, line);
    if (s.consoleOpen) Write(g.hud, 4, 178, "> " + s.typedLine + "_");
    KELVOR_GFX_SetDisplayList(GFX_LIST_FRONT, &g.hud);
    int32_t status = GFX_VIEW | GFX_LIST_FRONT;
    if (s.consoleOpen) {
        KELVOR_CONSOLE_GetGraphicConsole(&g.console);
        KELVOR_GFX_SetDisplayList(GFX_LIST_BACK, &g.console);
        status |= GFX_LIST_BACK;
    }
    KELVOR_GFX_SetStatus(status);
    int32_t period = KELVOR_GFX_Update(s.x, s.z, s.y, s.pitch, s.angle);
    if (!g.options.virtualClock) std::this_thread::sleep_for(std::chrono::milliseconds(period));
}

void StopEngine()
{
    KELVOR_INPUT_SetRelativeMouse(0);
    KELVOR_MUSIC_Stop();
    KELVOR_CONSOLE_SetConsoleCallback(nullptr, 0);
    if (game && game->options.textConsole) KELVOR_CONSOLE_HideTextConsole();
    KELVOR_GFX_Destroy();
    KELVOR_SOUND_Destroy();
    KELVOR_INCREMENTATOR_Destroy();
    KELVOR_ART_Destroy();
}

// Holds the engine's lock of the live map for a scope.
class MapLock {
public:
    MapLock() { KELVOR_GFX_LockMap(); }
    ~MapLock() { KELVOR_GFX_UnlockMap(); }
    MapLock(const MapLock &) = delete;
    MapLock &operator=(const MapLock &) = delete;
};

void RunFrame(Game &g)
{
    GameStatus &s = g.status;
    s.typedLine = g.typed.Text();
    if (g.options.onFrame) g.options.onFrame(s);
    for (const std::string &command : commands.TakeAll()) RunCommand(g, command);
    if (quitRequested.load()) g.quit = true;
    if (g.quit) return;
    Intent intent = g.options.autopilot ? Autopilot(g) : Keyboard(g);
    if (g.quit) return;
    {
        // The tick's writes to the live map (the player's moves, a door's
        // step, the actors' sprites) reach the renderer's copy all together.
        // Nothing in here may wait for the render thread: screenshots and new
        // maps are asked for outside.
        MapLock lock;
        Move(g, intent);
        if (intent.use) Use(g);
        if (intent.fire) Fire(g);
        KELVOR_INCREMENTATOR_Update();
        if (s.frame % 8 == 0) RunActors(g);
    }
    TakeExit(g);
    s.typedLine = g.typed.Text();
    Draw(g);
}

}  // namespace

void RequestQuit() { quitRequested.store(true); }

namespace {

// The renderer's screenshot reports nothing back (KELVOR_GFX_TakeScreenShot
// returns 0 whatever happens), so the file itself is looked at: a screenshot
// is saved when a regular file stands under the name afterwards that was not
// there before (every write puts a new file in place).
bool SaveScreenshot(const std::string &path)
{
    struct stat before {}, after {};
    bool existed = ::stat(path.c_str(), &before) == 0;
    KELVOR_GFX_TakeScreenShot(path.c_str());
    return ::stat(path.c_str(), &after) == 0 && S_ISREG(after.st_mode) &&
           (!existed || before.st_ino != after.st_ino || before.st_dev != after.st_dev);
}

}  // namespace

int RunGame(const GameOptions &options)
{
    Game g;
    g.options = options;
    g.status.health = 100;
    if (g.options.screenshotFolder.empty()) g.options.screenshotFolder = fs::current_path().string();
    game = &g;
    quitRequested.store(false);
    commands.TakeAll();
    gameThread.store(std::this_thread::get_id());
    if (options.virtualClock) KELVOR_SetClock(VirtualClock);
    Started started = StartEngine(g);
    if (started != Started::kYes) {
        if (started == Started::kEngineFailed)
            std::fprintf(stderr, "tarvik: the engine did not start\n%s", KELVOR_CONSOLE_GetLogText());
        StopEngine();
        KELVOR_SetClock(nullptr);
        game = nullptr;
        return started == Started::kNoSuchMap ? 2 : 1;
    }
    while (!g.quit && (options.frames == 0 || g.status.frame < options.frames)) {
        RunFrame(g);
        if (g.quit) break;
        ++g.status.frame;
        if (!options.virtualClock) continue;
        if (!options.headless) WaitForRenderPass();
        virtualMilliseconds.fetch_add(16);
    }
    bool screenshotSaved = options.screenshot.empty() || SaveScreenshot(options.screenshot);
    KELVOR_CONSOLE_PrintFormatted("Ran %d frames: at (%d, %d) in sector %d of %s, health %d, %d shot(s).\r\n",
                                  g.status.frame, g.status.x, g.status.y, g.status.sector, g.status.level.c_str(),
                                  g.status.health, g.shots);
    if (options.headless && !options.textConsole) std::fputs(KELVOR_CONSOLE_GetLogText(), stdout);
    StopEngine();
    KELVOR_SetClock(nullptr);
    game = nullptr;
    if (screenshotSaved) return 0;
    std::fprintf(stderr, "tarvik: the screenshot '%s' could not be saved\n", options.screenshot.c_str());
    return 1;
}

}  // namespace tarvik
