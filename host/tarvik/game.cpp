#include "game.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content.h"
#include "kelvor.h"

namespace tarvik {
namespace {

constexpr int32_t kWallDistance = 128;
constexpr uint32_t kClipMask = 1u | (1u << 16);  // blocking walls and blocking sprites
constexpr int32_t kWalkSpeed = 64;                // map units per frame
constexpr int32_t kTurnSpeed = 24;                // engine angle units per frame
constexpr size_t kProgramCapacity = 65536;

struct Actor {
    int32_t sprite;
    std::vector<uint8_t> storage;  // ActorState followed by its program
    ActorState *state() { return reinterpret_cast<ActorState *>(storage.data()); }
};

// What the player does this frame, from the keyboard or the autopilot.
struct Intent {
    int32_t forward = 0;  // -1, 0, 1
    int32_t turn = 0;     // -1, 0, 1
    bool use = false;
    bool fire = false;
};

struct Game {
    GameOptions options;
    MapData *map = nullptr;  // the live map: the renderer's working copy
    int32_t x = 0, y = 0, z = 0;  // z in map units, at the eye
    int16_t sector = -1;
    int32_t angle = 0;
    int32_t pitch = 0;
    int32_t health = 100;
    bool doorOpening = false;
    bool quit = false;
    int32_t frame = 0;
    int32_t waypoint = 0;
    int32_t shots = 0;
    std::unique_ptr<ConscriptContext> script;
    std::vector<Actor> actors;
    DisplayList hud{};
    DisplayList console{};
};

Game *game = nullptr;  // the one running game, for the engine's callbacks

// Headless runs keep game time on a virtual clock: each frame is 16 ms of
// game time however fast the machine runs, and every reading moves the clock
// on by 1 ms so that waits for the next tick always end.
std::atomic<uint32_t> virtualMilliseconds{1};
uint32_t VirtualClock() { return virtualMilliseconds.fetch_add(1) + 1; }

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
    for (int32_t i = 0; i < game->script->quoteCount && i < 128; ++i)
        if (game->script->quotes[i].number == number) {
            static char text[65];
            std::memcpy(text, game->script->quotes[i].text, 64);
            text[64] = 0;
            return text;
        }
    return "";
}

// Requests of the actor scripts.
int32_t OnActorRequest(int32_t request, int32_t value, SpriteRecord *sprite)
{
    switch (request) {
    case 0xB000:  // addphealthl
        game->health += static_cast<int16_t>(value);
        return 0;
    case 0xB001:  // ifphealthl
        return game->health;
    case 0xB002:  // globalsound
        KELVOR_RTSMANAGER_Play(value);
        return 0;
    case 0xB003:  // quote
        Say(Quote(value));
        return 0;
    case 0xB004:  // ifpdistl
        if (!sprite) return 0x7FFFFFFF;
        return std::abs(sprite->x - game->x) + std::abs(sprite->y - game->y);
    case 0xB005:  // ifcanseetarget
        if (!sprite) return 0;
        return KELVOR_ANIMATE_CanSee(sprite->x, sprite->y, sprite->z - 256, sprite->sector, game->x,
                                     game->y, game->z, game->sector);
    default:
        return 0;
    }
}

void OnSystemCommand(uint32_t command, uintptr_t)
{
    if (command == 0xF060) game->quit = true;  // the window's close request
}

int32_t OnConsoleCommand(const char *command, uintptr_t)
{
    if (std::strcmp(command, "quit") == 0) {
        game->quit = true;
        return 1;
    }
    if (std::strcmp(command, "where") == 0) {
        KELVOR_CONSOLE_PrintFormatted("x %d y %d z %d sector %d angle %d\r\n", game->x, game->y,
                                      game->z, game->sector, game->angle);
        return 1;
    }
    return 0;
}

void OnDoorOpened(uintptr_t) { Say(Quote(1)); }

bool StartEngine(Game &g)
{
    if (!KELVOR_Initialize("TARVIK.GRP", "TARVIK.RTS")) return false;
    if (!KELVOR_ART_Initialize()) return false;
    if (!KELVOR_SOUND_Initialize(nullptr)) Say("No sound device: the game runs silent.");
    KELVOR_INCREMENTATOR_Initialize();
    KELVOR_CONSOLE_SetGraphicConsoleParams(kFontBase, kTileConsoleBack);
    KELVOR_CONSOLE_SetConsoleCallback(OnConsoleCommand, 0);
    if (!KELVOR_GFX_Initialize(g.options.renderer.c_str())) {
        std::fprintf(stderr, "tarvik: cannot start the renderer '%s'\n", g.options.renderer.c_str());
        return false;
    }
    KELVOR_GFX_SetSystemCommandCallback(OnSystemCommand, 0);
    KELVOR_ANIMATE_Initialize();

    auto level = std::make_unique<MapData>();
    if (!KELVOR_MAP_Load("E1L1.MAP", level.get())) return false;
    if (!KELVOR_GFX_SetMap(level.get())) return false;
    KELVOR_ANIMATE_Initialize();
    g.map = KELVOR_GFX_GetMapAddress();
    if (!g.map) return false;
    g.x = level->startX;
    g.y = level->startY;
    g.sector = level->startSector;
    g.angle = level->startAngle & 2047;
    g.z = KELVOR_ANIMATE_GetFloorHeight(g.sector, g.x, g.y) - kEyeHeight;
    KELVOR_ANIMATE_ChangeCurrentSector(g.sector);

    g.script = std::make_unique<ConscriptContext>();
    std::memset(g.script.get(), 0, sizeof(ConscriptContext));
    int32_t errors = KELVOR_CONSCRIPT_Compile("GAME.CON", g.script.get());
    KELVOR_CONSOLE_PrintFormatted("Scripts compiled with %d error(s): %d actor(s), %d state(s).\r\n",
                                  errors, g.script->actorCount, g.script->stateCount);
    KELVOR_CONACTORCOMPILER_SetConscriptContext(g.script.get());
    KELVOR_CONVM_SetFunctionCallback(OnActorRequest);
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
    KELVOR_MUSIC_Play("MUSIC.MID", 1);
    return true;
}

// The autopilot walks round the pillar to the door, opens it, crosses into the
// courtyard and fires at the enemy.
Intent Autopilot(Game &g)
{
    struct Waypoint { int32_t x, y; bool use, fire; };
    static const Waypoint route[] = {
        {1400, 1300, false, false}, {3200, 1300, false, false}, {3800, 2048, false, false},
        {5800, 2048, true, false},  {7600, 2048, false, true},  {7700, 2048, false, true},
    };
    Intent intent;
    if (g.waypoint >= static_cast<int32_t>(sizeof route / sizeof route[0])) return intent;
    const Waypoint &w = route[g.waypoint];
    int32_t dx = w.x - g.x, dy = w.y - g.y;
    int32_t want = AngleTo(dx, dy);
    int32_t diff = ((want - g.angle + 1024) & 2047) - 1024;
    if (diff > kTurnSpeed / 2) intent.turn = 1;
    if (diff < -kTurnSpeed / 2) intent.turn = -1;
    if (std::abs(dx) + std::abs(dy) > 160) {
        if (std::abs(diff) < 256) intent.forward = 1;
        // A closed door in the way: use it.
        if (w.use && !g.doorOpening) intent.use = true;
    } else {
        intent.use = w.use && !g.doorOpening;
        intent.fire = w.fire;
        ++g.waypoint;
    }
    return intent;
}

// Keyboard play: arrows or W A S D walk and turn, E or Space uses, Ctrl or F
// fires, the key left of 1 toggles the graphic console, Escape quits.
Intent Keyboard(Game &g)
{
    enum : int32_t { kA = 4, kD = 7, kE = 8, kS = 22, kW = 26, kF = 9, kEscape = 41, kSpace = 44,
                     kGrave = 53, kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kLeftCtrl = 224 };
    Intent intent;
    if (KELVOR_INPUT_IsKeyDown(kUp) || KELVOR_INPUT_IsKeyDown(kW)) intent.forward += 1;
    if (KELVOR_INPUT_IsKeyDown(kDown) || KELVOR_INPUT_IsKeyDown(kS)) intent.forward -= 1;
    if (KELVOR_INPUT_IsKeyDown(kRight) || KELVOR_INPUT_IsKeyDown(kD)) intent.turn += 1;
    if (KELVOR_INPUT_IsKeyDown(kLeft) || KELVOR_INPUT_IsKeyDown(kA)) intent.turn -= 1;
    int32_t scancode = 0, keycode = 0, pressed = 0;
    while (KELVOR_INPUT_GetKeyEvent(&scancode, &keycode, &pressed)) {
        if (!pressed) continue;
        if (scancode == kE || scancode == kSpace) intent.use = true;
        if (scancode == kF || scancode == kLeftCtrl) intent.fire = true;
        if (scancode == kGrave) g.options.showConsole = !g.options.showConsole;
        if (scancode == kEscape) g.quit = true;
    }
    return intent;
}

void Move(Game &g, const Intent &intent)
{
    g.angle = (g.angle + intent.turn * kTurnSpeed) & 2047;
    if (intent.forward != 0 && g.sector >= 0) {
        int32_t moveX = Cos(g.angle) * kWalkSpeed * intent.forward;
        int32_t moveY = Sin(g.angle) * kWalkSpeed * intent.forward;
        int32_t zFile = g.z * 16;
        KELVOR_ANIMATE_ClipMove(&g.x, &g.y, &zFile, &g.sector, moveX, moveY, kWallDistance, 4 << 8,
                                (kEyeHeight - 64) << 4, kClipMask);
    }
    if (g.sector >= 0) g.z = KELVOR_ANIMATE_GetFloorHeight(g.sector, g.x, g.y) - kEyeHeight;
    KELVOR_ANIMATE_SetCurrentPosition(g.x, g.y, g.z);
}

void Use(Game &g)
{
    int16_t tagSector = -1, tagWall = -1, tagSprite = -1;
    int32_t distance = 0;
    KELVOR_ANIMATE_NearTag(g.x, g.y, g.z * 16, g.sector, g.angle, &tagSector, &tagWall, &tagSprite,
                           &distance, 1024, 1);
    if (tagSector == kSectorDoor && !g.doorOpening) {
        g.doorOpening = true;
        KELVOR_INCREMENTATOR_Add(&g.map->sectors[kSectorDoor].ceilingZ, -1, kDoorOpenCeiling,
                                 OnDoorOpened, 0);
        KELVOR_SOUND_Play("DOOR.VOC", 0);
    }
}

void Fire(Game &g)
{
    ++g.shots;
    KELVOR_RTSMANAGER_Play(1);
    int16_t hitSector = -1, hitWall = -1, hitSprite = -1;
    int32_t hx = 0, hy = 0, hz = g.z * 16;
    KELVOR_ANIMATE_HitScan(g.x, g.y, g.z * 16, g.sector, Cos(g.angle), Sin(g.angle), 0, &hitSector,
                           &hitWall, &hitSprite, &hx, &hy, &hz, 1);
    if (hitSector >= 0)
        KELVOR_CONSOLE_PrintFormatted("Shot hits %s %d of sector %d at (%d, %d).\r\n",
                                      hitWall >= 0 ? "wall" : "surface", hitWall >= 0 ? hitWall : 0,
                                      hitSector, hx, hy);
    // The shot strikes an actor that stands in view within a narrow cone.
    for (Actor &actor : g.actors) {
        const SpriteRecord &s = g.map->sprites[actor.sprite];
        int32_t dx = s.x - g.x, dy = s.y - g.y;
        int32_t off = ((AngleTo(dx, dy) - g.angle + 1024) & 2047) - 1024;
        if (std::abs(off) < 64 &&
            KELVOR_ANIMATE_CanSee(g.x, g.y, g.z, g.sector, s.x, s.y, s.z - 256, s.sector))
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

void Write(DisplayList &list, int32_t x, int32_t y, const char *text)
{
    for (; *text && list.count < KELVOR_DISPLAY_LIST_ENTRIES; ++text, x += 6)
        if (*text != ' ')
            KELVOR_GFX_AddTileToDisplayList(kFontBase + static_cast<uint8_t>(*text), x, y, &list, -1);
}

void Draw(Game &g)
{
    std::memset(&g.hud, 0, sizeof g.hud);
    g.hud.width = 320;
    g.hud.height = 200;
    char line[64];
    std::snprintf(line, sizeof line, "HEALTH %d  SECTOR %d", g.health, g.sector);
    Write(g.hud, 4, 188, line);
    KELVOR_GFX_SetDisplayList(GFX_LIST_FRONT, &g.hud);
    int32_t status = GFX_VIEW | GFX_LIST_FRONT;
    if (g.options.showConsole) {
        KELVOR_CONSOLE_GetGraphicConsole(&g.console);
        KELVOR_GFX_SetDisplayList(GFX_LIST_BACK, &g.console);
        status |= GFX_LIST_BACK;
    }
    KELVOR_GFX_SetStatus(status);
    int32_t period = KELVOR_GFX_Update(g.x, g.z, g.y, g.pitch, g.angle);
    if (!g.options.headless) std::this_thread::sleep_for(std::chrono::milliseconds(period));
}

void StopEngine()
{
    KELVOR_MUSIC_Stop();
    KELVOR_GFX_Destroy();
    KELVOR_SOUND_Destroy();
    KELVOR_INCREMENTATOR_Destroy();
    KELVOR_ART_Destroy();
}

}  // namespace

int RunGame(const GameOptions &options)
{
    Game g;
    g.options = options;
    game = &g;
    if (options.headless) KELVOR_SetClock(VirtualClock);
    if (!StartEngine(g)) {
        std::fprintf(stderr, "tarvik: the engine did not start\n%s", KELVOR_CONSOLE_GetLogText());
        StopEngine();
        return 1;
    }
    while (!g.quit && (options.frames == 0 || g.frame < options.frames)) {
        Intent intent = options.autopilot ? Autopilot(g) : Keyboard(g);
        Move(g, intent);
        if (intent.use) Use(g);
        if (intent.fire) Fire(g);
        KELVOR_INCREMENTATOR_Update();
        if (g.frame % 8 == 0) RunActors(g);
        Draw(g);
        ++g.frame;
        if (options.headless) virtualMilliseconds.fetch_add(16);
    }
    if (!options.screenshot.empty()) KELVOR_GFX_TakeScreenShot(options.screenshot.c_str());
    KELVOR_CONSOLE_PrintFormatted("Ran %d frames: at (%d, %d) in sector %d, health %d, %d shot(s).\r\n",
                                  g.frame, g.x, g.y, g.sector, g.health, g.shots);
    if (options.headless) std::fputs(KELVOR_CONSOLE_GetLogText(), stdout);
    StopEngine();
    KELVOR_SetClock(nullptr);
    game = nullptr;
    return 0;
}

}  // namespace tarvik
