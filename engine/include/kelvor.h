/*
 * kelvor.h - the public interface of the kelvor engine library.
 *
 * Every export has C linkage. Records that cross the library boundary have
 * fixed layouts (checked at compile time at the end of this file). Buffers the
 * engine hands out come from malloc and are released by the caller with free.
 */
#ifndef KELVOR_H
#define KELVOR_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define KELVOR_API __attribute__((visibility("default")))
#define KELVOR_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define KELVOR_API
#define KELVOR_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------- */
/* Capacities                                                                */
/* ------------------------------------------------------------------------- */

enum {
    KELVOR_MAX_TILES = 9216,
    KELVOR_MAX_SECTORS = 1024,
    KELVOR_MAX_WALLS = 8192,
    KELVOR_MAX_SPRITES = 4096,
    KELVOR_DISPLAY_LIST_ENTRIES = 512,
    KELVOR_MAX_VOICES = 64,
    KELVOR_MAX_INCREMENTATORS = 32
};

/* ------------------------------------------------------------------------- */
/* World records                                                             */
/* ------------------------------------------------------------------------- */

typedef struct SectorRecord {
    int16_t firstWall;
    int16_t wallCount;
    int32_t ceilingZ;
    int32_t floorZ;
    uint16_t ceilingFlags;
    uint16_t floorFlags;
    int16_t ceilingTile;
    int16_t ceilingSlope;
    int8_t ceilingShade;
    uint8_t ceilingPalette;
    uint8_t ceilingPanX;
    uint8_t ceilingPanY;
    int16_t floorTile;
    int16_t floorSlope;
    int8_t floorShade;
    uint8_t floorPalette;
    uint8_t floorPanX;
    uint8_t floorPanY;
    uint8_t visibility;
    uint8_t spare;
    int16_t lowTag;
    int16_t highTag;
    int16_t extra;
} SectorRecord;

typedef struct WallRecord {
    int32_t x;
    int32_t y;
    int16_t nextPoint;
    int16_t nextWall;
    int16_t nextSector;
    uint16_t flags;
    int16_t tile;
    int16_t overTile;
    int8_t shade;
    uint8_t palette;
    uint8_t repeatX;
    uint8_t repeatY;
    uint8_t panX;
    uint8_t panY;
    int16_t lowTag;
    int16_t highTag;
    int16_t extra;
} WallRecord;

typedef struct SpriteRecord {
    int32_t x;
    int32_t y;
    int32_t z;
    uint16_t flags;
    int16_t tile;
    int8_t shade;
    uint8_t palette;
    uint8_t clipDistance;
    uint8_t spare;
    uint8_t repeatX;
    uint8_t repeatY;
    int8_t offsetX;
    int8_t offsetY;
    int16_t sector;
    int16_t status;
    int16_t angle;
    int16_t owner;
    int16_t velocityX;
    int16_t velocityY;
    int16_t velocityZ;
    int16_t lowTag;
    int16_t highTag;
    int16_t extra;
} SpriteRecord;

/* Bits of SectorRecord.ceilingFlags and .floorFlags. */
enum {
    KELVOR_SECTOR_PARALLAX = 0x0001, /* sky: not drawn, and never blocks a move as a step or low ceiling */
    KELVOR_SECTOR_SLOPED = 0x0002    /* the surface slopes by its ceilingSlope or floorSlope */
};

/* Bits of WallRecord.flags. Movement and hit scans stop at the walls whose
 * flags share a bit with the wall half of their clip mask. */
enum {
    KELVOR_WALL_BLOCKING = 0x0001,     /* stops movement (the usual clip mask bit) */
    KELVOR_WALL_FLIP_X = 0x0008,       /* the tile is mirrored left to right */
    KELVOR_WALL_BLOCKS_SIGHT = 0x0020, /* KELVOR_ANIMATE_CanSee does not see through it */
    KELVOR_WALL_BLOCKS_SHOTS = 0x0040, /* stops hit scans (the usual clip mask bit) */
    KELVOR_WALL_FLIP_STEPS = 0x0100    /* the upper and lower steps' tiles are turned upside down */
};

/* Bits of SpriteRecord.flags. Movement stops at the sprites whose flags share
 * a bit with the sprite half (the high 16 bits) of its clip mask. */
enum {
    KELVOR_SPRITE_BLOCKING = 0x0001,      /* stops movement (the usual clip mask bit) */
    KELVOR_SPRITE_FLIP_X = 0x0004,        /* mirrored: the horizontal offset is negated */
    KELVOR_SPRITE_FLIP_Y = 0x0008,        /* the vertical offset is negated; the blocking side of a
                                             one-sided floor sprite */
    KELVOR_SPRITE_KIND_MASK = 0x0030,     /* one of the four kinds below */
    KELVOR_SPRITE_KIND_FACING = 0x0000,   /* turns to face the viewer */
    KELVOR_SPRITE_KIND_WALL = 0x0010,     /* stands upright along its angle, like a wall */
    KELVOR_SPRITE_KIND_FLOOR = 0x0020,    /* lies flat, turned by its angle, like a floor */
    KELVOR_SPRITE_KIND_PASSABLE = 0x0030, /* faces the viewer, drawn unordered, ignored by collision */
    KELVOR_SPRITE_ONE_SIDED = 0x0040,     /* seen and met from its front only */
    KELVOR_SPRITE_Z_CENTRED = 0x0080,     /* z is the sprite's middle, not its bottom */
    KELVOR_SPRITE_HIDDEN = 0x8000         /* not drawn */
};

typedef struct MapData {
    int32_t version;
    int32_t startX;
    int32_t startY;
    int32_t startZ;
    int16_t startAngle;
    int16_t startSector;
    uint16_t sectorCount;
    uint16_t wallCount;
    uint16_t spriteCount;
    SectorRecord sectors[KELVOR_MAX_SECTORS];
    WallRecord walls[KELVOR_MAX_WALLS];
    SpriteRecord sprites[KELVOR_MAX_SPRITES];
} MapData;

/* ------------------------------------------------------------------------- */
/* Tile art                                                                  */
/* ------------------------------------------------------------------------- */

typedef struct TileInfo {
    uint16_t width;
    uint16_t height;
    uint32_t animation;
    uint8_t *pixels; /* width x height palette indices, column by column */
} TileInfo;

/* ------------------------------------------------------------------------- */
/* Display lists and the renderer contract                                   */
/* ------------------------------------------------------------------------- */

enum {
    DL_EMPTY = 0,
    DL_TILE = 1,
    DL_IMAGE = 3,
    DL_FILL = 4
};

enum {
    GFX_VIEW = 1,
    GFX_LIST_FRONT = 2,
    GFX_LIST_BACK = 4
};

typedef struct DisplayListEntry {
    int32_t kind;
    int32_t data[16]; /* words 1 to 16 */
} DisplayListEntry;

typedef struct DisplayList {
    DisplayListEntry entries[KELVOR_DISPLAY_LIST_ENTRIES];
    int32_t width;
    int32_t height;
    int32_t count;
} DisplayList;

/* A DL_IMAGE entry keeps its pixel pointer in the bytes of words 3 and 4. */
static inline void KELVOR_DL_SetImagePixels(DisplayListEntry *entry, const void *pixels)
{
    unsigned char *dst = (unsigned char *)&entry->data[2];
    const unsigned char *src = (const unsigned char *)&pixels;
    for (size_t i = 0; i < sizeof(void *); ++i) dst[i] = src[i];
}

static inline const void *KELVOR_DL_GetImagePixels(const DisplayListEntry *entry)
{
    const void *pixels;
    unsigned char *dst = (unsigned char *)&pixels;
    const unsigned char *src = (const unsigned char *)&entry->data[2];
    for (size_t i = 0; i < sizeof(void *); ++i) dst[i] = src[i];
    return pixels;
}

typedef struct RendererContext {
    int32_t (*Initialize)(void *window);          /* 0: the output window's SDL_Window * */
    int32_t (*Configure)(void);                    /* 1 */
    int32_t (*ShowAbout)(void);                    /* 2 */
    int32_t (*Shutdown)(void);                     /* 3 */
    void (*DrawView)(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle); /* 4 */
    void (*SetMap)(MapData *map);                  /* 5 */
    void (*BeginFrame)(void);                      /* 6 */
    void (*DrawDisplayList)(DisplayList *list);    /* 7 */
    MapData *(*GetMapAddress)(void);               /* 8 */
    int32_t (*IsFullScreen)(void);                 /* 9 */
    int32_t (*GetScreenWidth)(void);               /* 10 */
    int32_t (*GetScreenHeight)(void);              /* 11 */
    void (*SetMeshForTile)(int32_t tile, const char *path, float scale); /* 12 */
    void (*TakeScreenShot)(const char *file);      /* 13 */
    char name[256];
    char vendor[256];
    char version[256];
} RendererContext;

/* What a plug-in exports under the name "GetRendererContext". */
typedef void (*GetRendererContextFunction)(RendererContext *context);

/* ------------------------------------------------------------------------- */
/* Scripts                                                                   */
/* ------------------------------------------------------------------------- */

typedef struct DefineEntry {
    char name[64];
    int32_t value;
} DefineEntry;

typedef struct QuoteEntry {
    int32_t number;
    char text[64];
} QuoteEntry;

typedef struct SoundEntry {
    int32_t number;
    char file[32];
    int32_t values[5];
} SoundEntry;

typedef struct NameEntry {
    int32_t number;
    char name[32];
} NameEntry;

typedef struct LevelEntry {
    int32_t volume;
    int32_t level;
    char file[32];
    char time1[10];
    char time2[10];
    char name[32];
} LevelEntry;

typedef struct MusicEntry {
    int32_t volume;
    char songs[11][32];
} MusicEntry;

typedef struct ActorEntry {
    int32_t tile;
    int32_t value;
    char body[12288];
} ActorEntry;

typedef struct StateEntry {
    char name[256];
    char body[12288];
} StateEntry;

typedef struct ConscriptContext {
    DefineEntry defines[1536];
    QuoteEntry quotes[128];
    SoundEntry sounds[400];
    NameEntry volumeNames[10];
    LevelEntry levels[50];
    NameEntry skillNames[10];
    MusicEntry musicLists[5];
    int32_t startupValues[30];
    ActorEntry actors[240];
    StateEntry states[190];
    int32_t defineCount;
    int32_t quoteCount;
    int32_t soundCount;
    int32_t volumeNameCount;
    int32_t levelCount;
    int32_t skillNameCount;
    int32_t musicListCount;
    int32_t actorCount;
    int32_t stateCount;
    int32_t startupSet;
} ConscriptContext;

#pragma pack(push, 1)
typedef struct ActorState {
    SpriteRecord *sprite;
    uint16_t pc;
    uint16_t trueCount;
    uint16_t move;
    uint16_t life;
    uint16_t playerFlags;
    uint16_t count;
    uint16_t spawnedBy;
    uint16_t conditionCount;
    uint8_t wasHit;
    uint8_t code[]; /* the program, offset 0 first */
} ActorState;
#pragma pack(pop)

/* ------------------------------------------------------------------------- */
/* Callbacks                                                                 */
/* ------------------------------------------------------------------------- */

typedef int32_t (*ConsoleCallback)(const char *command, uintptr_t context);
typedef void (*IncrementatorDone)(uintptr_t argument);
typedef void (*SystemCommandCallback)(uint32_t command, uintptr_t context);
typedef int32_t (*ActorFunctionCallback)(int32_t request, int32_t value, SpriteRecord *sprite);

/* Requests the actor machine sends to the ActorFunctionCallback, named by the
 * script command that sends them. `value` and the sprite argument as listed;
 * where the result is compared, the condition holds when the result (signed)
 * is less than the command's operand (0 to 65535), or for CAN_SEE_TARGET when
 * it is not 0. */
enum {
    KELVOR_REQUEST_ADD_PLAYER_HEALTH = 0xB000, /* "addphealthl": value the amount; the actor's sprite */
    KELVOR_REQUEST_PLAYER_HEALTH = 0xB001,     /* "ifphealthl": value 0; the actor's sprite; compared */
    KELVOR_REQUEST_GLOBAL_SOUND = 0xB002,      /* "globalsound": value the sound; no sprite */
    KELVOR_REQUEST_QUOTE = 0xB003,             /* "quote": value the quote number; no sprite */
    KELVOR_REQUEST_PLAYER_DISTANCE = 0xB004,   /* "ifpdistl": value 0; the actor's sprite; compared */
    KELVOR_REQUEST_CAN_SEE_TARGET = 0xB005,    /* "ifcanseetarget": value 0; the actor's sprite */
    KELVOR_REQUEST_ADD_AMMO = 0xB006           /* "addammo": value operand 2 x 65536 + operand 1; no sprite */
};

/* The system command code the SystemCommandCallback receives when the output
 * window is asked to close. */
enum { KELVOR_SYSCMD_CLOSE = 0xF060 };
typedef void (*MessageBoxHandler)(const char *title, const char *text, uint32_t flags);
typedef uint32_t (*TickClock)(void);

/* ------------------------------------------------------------------------- */
/* Engine frame and resources                                                */
/* ------------------------------------------------------------------------- */

/* Start-up, step 1: clears the console log, opens the main GRP archive and
 * loads the RTS sound bank's directory; 1 on success. The engine keeps the two
 * pointers, not copies: the texts must live as long as the engine. Then, in
 * order: KELVOR_ART_Initialize, KELVOR_GFX_Initialize,
 * KELVOR_ANIMATE_Initialize, and per level KELVOR_MAP_Load, KELVOR_GFX_SetMap
 * and KELVOR_ANIMATE_Initialize again. Every export is called from the host's
 * thread. */
KELVOR_API int32_t KELVOR_Initialize(const char *grpFileName, const char *rtsFileName);

/* A game file's whole contents (the current folder first, then the second
 * search directory, then the archive). The buffer comes from malloc and
 * belongs to the caller, who releases it with free. */
KELVOR_API int32_t KELVOR_GRPMANAGER_GetFileData(const char *name, uint8_t **data, uint32_t *size);
KELVOR_API int32_t KELVOR_GRPMANAGER_ExtractFile(const char *name, const char *destination);
KELVOR_API void KELVOR_GRPMANAGER_SetSecondSearchDir(const char *directory);

KELVOR_API void KELVOR_CONSOLE_PrintFormatted(const char *format, ...) KELVOR_PRINTF(1, 2);
KELVOR_API void KELVOR_CONSOLE_Clear(void);
/* The callback runs on the text console's own thread, not the host's. */
KELVOR_API void KELVOR_CONSOLE_SetConsoleCallback(ConsoleCallback callback, uintptr_t context);
KELVOR_API void KELVOR_CONSOLE_ShowTextConsole(int32_t readOnly);
KELVOR_API void KELVOR_CONSOLE_HideTextConsole(void);
KELVOR_API void KELVOR_CONSOLE_SetGraphicConsoleParams(uint32_t fontBase, uint32_t backgroundTile);
KELVOR_API int32_t KELVOR_CONSOLE_GetGraphicConsole(DisplayList *list);

/* Start-up, step 2: loads TILES000.ART, TILES001.ART, ... and PALETTE.DAT,
 * before the renderer sees its first map. KELVOR_ART_GetTileData's pixel copy
 * comes from malloc and belongs to the caller (free); the palette holds 6-bit
 * values (times 4 for 8-bit colour); index 255 is transparent. */
KELVOR_API int32_t KELVOR_ART_Initialize(void);
KELVOR_API uint8_t *KELVOR_ART_GetTileData(uint32_t tile, TileInfo *info);
KELVOR_API void KELVOR_ART_GetTileDimensions(uint32_t tile, uint16_t *width, uint16_t *height);
KELVOR_API void KELVOR_ART_GetPalette(uint8_t *palette);
KELVOR_API void KELVOR_ART_Destroy(void);

KELVOR_API void KELVOR_INCREMENTATOR_Initialize(void);
KELVOR_API void KELVOR_INCREMENTATOR_Destroy(void);
KELVOR_API int32_t KELVOR_INCREMENTATOR_Add(int32_t *target, int32_t rate, int32_t limit,
                                            IncrementatorDone onDone, uintptr_t onDoneArg);
KELVOR_API void KELVOR_INCREMENTATOR_Update(void);
KELVOR_API void KELVOR_INCREMENTATOR_SetMaxValue(int32_t slot, int32_t limit);
KELVOR_API int32_t KELVOR_INCREMENTATOR_IsIncrementDead(int32_t slot);

/* Extensions: the whole log as one text (a snapshot that stays valid until the
 * calling thread's next call), a replaceable millisecond clock, and a host
 * handler for message boxes. Null restores the default in both setters. */
KELVOR_API const char *KELVOR_CONSOLE_GetLogText(void);
KELVOR_API void KELVOR_SetClock(TickClock tickMilliseconds);
KELVOR_API void KELVOR_SetMessageBoxHandler(MessageBoxHandler handler);

/* ------------------------------------------------------------------------- */
/* World and geometry                                                        */
/* ------------------------------------------------------------------------- */

/* Fills the host's MapData (483,356 bytes: allocate it). In memory every
 * height is in map z units, the file's z divided by 16; z grows downward. */
KELVOR_API int32_t KELVOR_MAP_Load(const char *fileName, MapData *map);

/* Start-up, step 4, and again after EVERY KELVOR_GFX_SetMap: loads the sine
 * table and takes the address of the renderer's new working map, which the
 * geometry below reads. */
KELVOR_API void KELVOR_ANIMATE_Initialize(void);
/* Surface heights at (x, y) in map z units (slopes included). */
KELVOR_API int32_t KELVOR_ANIMATE_GetFloorHeight(int32_t sector, int32_t x, int32_t y);
KELVOR_API int32_t KELVOR_ANIMATE_GetCeilingHeight(int32_t sector, int32_t x, int32_t y);
KELVOR_API void KELVOR_ANIMATE_UpdateSector(int32_t x, int32_t y, int32_t *sector);
KELVOR_API int32_t KELVOR_ANIMATE_NextSectorNeighborZ(int32_t sector, int32_t z, int32_t which,
                                                      int32_t direction);
/* Angles: 2,048 engine units to the full circle; 0 looks along +x, 512 along
 * +y. The sine of angle a times 16,384; a + 512 gives the cosine. */
KELVOR_API int32_t KELVOR_ANIMATE_GetValueFromSinTable(int32_t angle);
KELVOR_API double KELVOR_ANIMATE_TorvanToDegree(int32_t angle);
KELVOR_API double KELVOR_ANIMATE_TorvanToRadians(int32_t angle);
KELVOR_API void KELVOR_ANIMATE_RotatePoint(int32_t pivotX, int32_t pivotY, int32_t x, int32_t y,
                                           int32_t angle, int32_t *resultX, int32_t *resultY);

/* Moves a body by (moveX, moveY), map units times 16,384 (the sine table's
 * scale), sliding along walls. z, ceilingClearance and floorClearance are in
 * FILE z units, 16 per map z unit. Result 0 when the move was free; else the
 * low 16 bits are 32768 + wall index (a wall) or 49152 + sprite index. */
KELVOR_API int32_t KELVOR_ANIMATE_ClipMove(int32_t *x, int32_t *y, int32_t *z, int16_t *sector,
                                           int32_t moveX, int32_t moveY, int32_t wallDistance,
                                           int32_t ceilingClearance, int32_t floorClearance,
                                           uint32_t clipMask);
/* startZ, dirZ and hitZ are in FILE z units, 16 per map z unit. */
KELVOR_API int32_t KELVOR_ANIMATE_HitScan(int32_t startX, int32_t startY, int32_t startZ,
                                          int32_t sector, int32_t dirX, int32_t dirY, int32_t dirZ,
                                          int16_t *hitSector, int16_t *hitWall, int16_t *hitSprite,
                                          int32_t *hitX, int32_t *hitY, int32_t *hitZ,
                                          uint32_t clipMask);
/* z1 and z2 are in map z units (as the sector heights). */
KELVOR_API int32_t KELVOR_ANIMATE_CanSee(int32_t x1, int32_t y1, int32_t z1, int32_t sector1,
                                         int32_t x2, int32_t y2, int32_t z2, int32_t sector2);
/* startZ in FILE z units (16 per map z unit); angle in engine units. */
KELVOR_API int32_t KELVOR_ANIMATE_NearTag(int32_t startX, int32_t startY, int32_t startZ,
                                          int32_t sector, int32_t angle, int16_t *tagSector,
                                          int16_t *tagWall, int16_t *tagSprite,
                                          int32_t *hitDistance, int32_t range, int32_t search);

KELVOR_API void KELVOR_ANIMATE_ChangeCurrentSector(int32_t sector);
KELVOR_API int32_t KELVOR_ANIMATE_HasCurrentSectorChanged(void);
KELVOR_API int32_t KELVOR_ANIMATE_GetCurrentSector(void);
KELVOR_API void KELVOR_ANIMATE_SetCurrentPosition(int32_t x, int32_t y, int32_t z);
KELVOR_API int32_t KELVOR_ANIMATE_IsPositionValid(int32_t x, int32_t y, int32_t z, int32_t limit);
KELVOR_API int32_t KELVOR_ANIMATE_GetTileIncrement(const TileInfo *tile);
KELVOR_API int32_t KELVOR_ANIMATE_LookForSpriteInSector(int32_t sector, int32_t tile, int32_t lowTag);
KELVOR_API int32_t KELVOR_ANIMATE_LookForSpriteWithSameTag(int32_t lowTag, int32_t highTag,
                                                           int32_t skip);

/* ------------------------------------------------------------------------- */
/* Actor scripts                                                             */
/* ------------------------------------------------------------------------- */

KELVOR_API int32_t KELVOR_CONSCRIPT_Compile(const char *fileName, ConscriptContext *context);
KELVOR_API void KELVOR_CONSCRIPT_SetCompilerMode(int32_t mode);

KELVOR_API void KELVOR_CONACTORCOMPILER_SetConscriptContext(ConscriptContext *context);
KELVOR_API int32_t KELVOR_CONACTORCOMPILER_Assemble(int32_t actor, uint8_t *program);

/* The callback runs on the thread that calls KELVOR_CONVM_Execute. */
KELVOR_API void KELVOR_CONVM_SetFunctionCallback(ActorFunctionCallback callback);
KELVOR_API void KELVOR_CONVM_Execute(ActorState *actor);
KELVOR_API void KELVOR_CONVM_Disassemble(char *text, const uint8_t *program, int32_t start,
                                         int32_t end);

/* Bounded forms for hosts that want them. AssembleBounded writes at most
 * `capacity` bytes (never more than 65,536) and returns the program's length,
 * or -1 when there is no record, the actor index is outside the record's
 * actors or the program does not fit (the buffer then holds the single end
 * instruction). ExecuteBounded runs a program of `length` bytes for at most
 * `maxSteps` instructions: 1 when it reached its end instruction, 0 when the
 * step limit stopped it, -1 when it ran or jumped outside its length; operand
 * bytes beyond the length read as 0. Either way `pc` becomes 0xFFFF and
 * `count` rises by one, as after every run. */
KELVOR_API int32_t KELVOR_CONACTORCOMPILER_AssembleBounded(int32_t actor, uint8_t *program,
                                                          int32_t capacity);
KELVOR_API int32_t KELVOR_CONVM_ExecuteBounded(ActorState *actor, int32_t length,
                                               int32_t maxSteps);

/* ------------------------------------------------------------------------- */
/* Graphics front-end                                                        */
/* ------------------------------------------------------------------------- */

/* Start-up, step 3: loads the renderer plug-in (a name without a folder, such
 * as "libprism.so", is also looked for in the engine library's own folder)
 * and starts the render thread, which owns the output window and the OpenGL
 * context. Returns the window's id, 0 on failure. */
KELVOR_API int32_t KELVOR_GFX_Initialize(const char *rendererFileName);
/* The view, in the order x, z, y, pitch, angle: z in map z units, pitch in
 * whole degrees (positive looks down), angle in engine units (2,048 to the
 * circle). Returns the frame period in milliseconds: the time to wait before
 * the next frame. */
KELVOR_API int32_t KELVOR_GFX_Update(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle);
/* Ends the render thread and shuts the renderer down. Call it before the host
 * ends (a host that does not still ends cleanly, but the renderer cannot
 * restore the display or release what it holds). */
KELVOR_API int32_t KELVOR_GFX_Destroy(void);
/* Copies the host's map and hands it to the renderer, whose working copy is
 * from then on the one live map (KELVOR_GFX_GetMapAddress); the host's record
 * may be freed. Call KELVOR_ANIMATE_Initialize after it. 1 on success. */
KELVOR_API int32_t KELVOR_GFX_SetMap(const MapData *map);
/* Copies the list as number 2 (drawn last, on top) or 4; the host may reuse
 * its list at once. */
KELVOR_API void KELVOR_GFX_SetDisplayList(int32_t number, const DisplayList *list);
/* What each pass draws: GFX_VIEW (1) the 3D view from KELVOR_GFX_Update's
 * position, GFX_LIST_BACK (4) list 4, then GFX_LIST_FRONT (2) list 2. */
KELVOR_API void KELVOR_GFX_SetStatus(int32_t status);
KELVOR_API int32_t KELVOR_GFX_GetScreenWidth(void);
KELVOR_API int32_t KELVOR_GFX_GetScreenHeight(void);
/* The live map: the host moves sprites and changes sectors by writing here. */
KELVOR_API MapData *KELVOR_GFX_GetMapAddress(void);
KELVOR_API int32_t KELVOR_GFX_AddTileToDisplayList(int32_t tile, int32_t x, int32_t y,
                                                   DisplayList *list, int32_t index);
KELVOR_API int32_t KELVOR_GFX_SetMeshForTile(int32_t tile, const char *path, float scale);
/* The callback (the window's close request, KELVOR_SYSCMD_CLOSE) runs on the render
 * thread: it must not call KELVOR_GFX_SetMap, _SetMeshForTile,
 * _TakeScreenShot or _Destroy, which wait for that thread. */
KELVOR_API void KELVOR_GFX_SetSystemCommandCallback(SystemCommandCallback callback,
                                                    uintptr_t context);
KELVOR_API int32_t KELVOR_GFX_TakeScreenShot(const char *file);
KELVOR_API void KELVOR_GFX_SaveImageAsTGA(const char *file, int32_t width, int32_t height,
                                          int32_t bitsPerPixel, const void *pixels);

/* Extension: the live map's lock. The host may write the map through
 * KELVOR_GFX_GetMapAddress at any time, and the next frame shows it; the
 * renderer copies the whole map under this lock at the start of each 3D view
 * and draws only from its copy. A host that takes the lock around a group of
 * writes (a game tick's moves, an incrementator step) has them all or none of
 * them in a frame, and its writes do not race with the copy. The lock is not
 * recursive: take it once, release it once, on the same thread. Without a
 * renderer (before KELVOR_GFX_Initialize has bound one) both calls do nothing.
 * While holding it, a host must not call KELVOR_GFX_SetMap,
 * KELVOR_GFX_SetMeshForTile, KELVOR_GFX_TakeScreenShot or KELVOR_GFX_Destroy:
 * they wait for the render thread, which may be waiting for the lock. */
KELVOR_API void KELVOR_GFX_LockMap(void);
KELVOR_API void KELVOR_GFX_UnlockMap(void);

/* Extensions: keyboard and mouse of the output window, which the render thread
 * reads from the window's events. Keys are numbered by position (USB usage ids,
 * 0 to 511); keycode is the layout's symbol (the character of printable keys).
 * KELVOR_INPUT_GetKeyEvent takes the oldest queued key event (pressed 1 for a
 * press or auto-repeat, 0 for a release) and returns 0 when none is queued; the
 * queue keeps 256 events and drops newer ones when full. Mouse buttons are bits
 * (bit 0 left, 1 middle, 2 right); motion and wheel amounts add up until read.
 * KELVOR_INPUT_SetRelativeMouse(1) grabs the mouse in the output window and
 * reports motion as deltas from then on, the first reading after the switch
 * carrying no jump; the grab is released while the window lacks the focus and
 * taken again when it returns. It returns 1 when the window holds the mouse
 * and 0 where that is not possible (no window, an off-screen video driver),
 * where motion is still reported as deltas without the first jump;
 * KELVOR_INPUT_SetRelativeMouse(0) lets the mouse go. KELVOR_INPUT_GetText
 * copies the text typed in the output window since the last call (UTF-8, at
 * most capacity - 1 bytes, zero-terminated; what does not fit waits for the
 * next call) and returns its byte count; 4096 bytes are kept until read. */
KELVOR_API int32_t KELVOR_INPUT_IsKeyDown(int32_t scancode);
KELVOR_API int32_t KELVOR_INPUT_GetKeyEvent(int32_t *scancode, int32_t *keycode, int32_t *pressed);
KELVOR_API uint32_t KELVOR_INPUT_GetMouseState(int32_t *x, int32_t *y);
KELVOR_API void KELVOR_INPUT_GetMouseMotion(int32_t *dx, int32_t *dy, int32_t *wheel);
KELVOR_API void KELVOR_INPUT_Clear(void);
KELVOR_API int32_t KELVOR_INPUT_SetRelativeMouse(int32_t on);
KELVOR_API int32_t KELVOR_INPUT_GetText(char *buffer, int32_t capacity);

/* ------------------------------------------------------------------------- */
/* Audio                                                                     */
/* ------------------------------------------------------------------------- */

KELVOR_API int32_t KELVOR_SOUND_Initialize(void *window);
KELVOR_API void KELVOR_SOUND_Destroy(void);
KELVOR_API int32_t KELVOR_SOUND_Play(const char *name, int32_t loop);
/* Takes ownership of the malloc'd VOC image it is given. */
KELVOR_API int32_t KELVOR_SOUND_PlayEx(uint8_t *image, int32_t size, int32_t loop);
KELVOR_API int32_t KELVOR_RTSMANAGER_Play(int32_t sound);
KELVOR_API void KELVOR_SOUND_SetVolume(int32_t voice, int32_t volume);
KELVOR_API void KELVOR_SOUND_Stop(int32_t voice);
KELVOR_API int32_t KELVOR_SOUND_IsPlaying(int32_t voice);
KELVOR_API int32_t KELVOR_SOUND_GetVolume(int32_t voice);

KELVOR_API void KELVOR_MUSIC_Play(const char *name, int32_t mode);
KELVOR_API void KELVOR_MUSIC_Stop(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ------------------------------------------------------------------------- */
/* Layout checks                                                             */
/* ------------------------------------------------------------------------- */

#ifdef __cplusplus
#define KELVOR_STATIC_ASSERT static_assert
#else
#define KELVOR_STATIC_ASSERT _Static_assert
#endif

KELVOR_STATIC_ASSERT(sizeof(SectorRecord) == 40, "SectorRecord is 40 bytes");
KELVOR_STATIC_ASSERT(sizeof(WallRecord) == 32, "WallRecord is 32 bytes");
KELVOR_STATIC_ASSERT(sizeof(SpriteRecord) == 44, "SpriteRecord is 44 bytes");
KELVOR_STATIC_ASSERT(offsetof(SectorRecord, ceilingShade) == 20, "sector layout");
KELVOR_STATIC_ASSERT(offsetof(SectorRecord, visibility) == 32, "sector layout");
KELVOR_STATIC_ASSERT(offsetof(SectorRecord, extra) == 38, "sector layout");
KELVOR_STATIC_ASSERT(offsetof(WallRecord, shade) == 20, "wall layout");
KELVOR_STATIC_ASSERT(offsetof(WallRecord, lowTag) == 26, "wall layout");
KELVOR_STATIC_ASSERT(offsetof(SpriteRecord, shade) == 16, "sprite layout");
KELVOR_STATIC_ASSERT(offsetof(SpriteRecord, sector) == 24, "sprite layout");
KELVOR_STATIC_ASSERT(offsetof(SpriteRecord, extra) == 42, "sprite layout");
KELVOR_STATIC_ASSERT(offsetof(MapData, spriteCount) == 24, "map header layout");
KELVOR_STATIC_ASSERT(offsetof(MapData, sectors) == 28, "sectors follow the 26-byte header");
KELVOR_STATIC_ASSERT(offsetof(MapData, walls) == 28 + 40 * 1024, "map layout");
KELVOR_STATIC_ASSERT(offsetof(MapData, sprites) == 28 + 40 * 1024 + 32 * 8192, "map layout");
KELVOR_STATIC_ASSERT(sizeof(MapData) == 483356, "MapData is 483,356 bytes");
KELVOR_STATIC_ASSERT(sizeof(TileInfo) == 16, "TileInfo is 16 bytes");
KELVOR_STATIC_ASSERT(offsetof(TileInfo, pixels) == 8, "TileInfo layout");
KELVOR_STATIC_ASSERT(sizeof(DisplayListEntry) == 68, "DisplayListEntry is 68 bytes");
KELVOR_STATIC_ASSERT(sizeof(DisplayList) == 34828, "DisplayList is 34,828 bytes");
KELVOR_STATIC_ASSERT(sizeof(RendererContext) == 14 * sizeof(void *) + 768, "RendererContext layout");
KELVOR_STATIC_ASSERT(offsetof(RendererContext, name) == 14 * sizeof(void *), "RendererContext layout");
KELVOR_STATIC_ASSERT(sizeof(DefineEntry) == 68 && sizeof(QuoteEntry) == 68, "script entries");
KELVOR_STATIC_ASSERT(sizeof(SoundEntry) == 56 && sizeof(NameEntry) == 36, "script entries");
KELVOR_STATIC_ASSERT(sizeof(LevelEntry) == 92 && sizeof(MusicEntry) == 356, "script entries");
KELVOR_STATIC_ASSERT(sizeof(ActorEntry) == 12296 && sizeof(StateEntry) == 12544, "script entries");
KELVOR_STATIC_ASSERT(offsetof(ConscriptContext, quotes) == 1536 * 68, "context layout");
KELVOR_STATIC_ASSERT(offsetof(ConscriptContext, defineCount) == 5477172, "context layout");
KELVOR_STATIC_ASSERT(sizeof(ConscriptContext) == 5477212, "ConscriptContext has no gaps");
KELVOR_STATIC_ASSERT(offsetof(ActorState, wasHit) == sizeof(void *) + 16, "ActorState is packed");
KELVOR_STATIC_ASSERT(offsetof(ActorState, code) == sizeof(void *) + 17, "code follows wasHit");

#endif /* KELVOR_H */
