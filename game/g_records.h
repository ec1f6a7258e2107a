// The server game's entity and client records. The snapshot code strides
// over them (888 and 9032 bytes) and saved games store their images by
// offset, so their layouts are fixed and checked below.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

enum
{
    MAX_GAME_CLIENTS = 4,
};

// A pointer to an entity that cannot dangle: freeing the entity sets every
// handle that points at it to none.
struct EntHandle
{
    uint16_t number;      // entity number + 1; 0 = none
    uint16_t infoIndex;   // this handle's link record in the handle pool
};
static_assert(sizeof(EntHandle) == 4, "EntHandle layout");

struct GameClient;
struct Actor;
struct Sentient;
struct Vehicle;
struct TurretInfo;
struct Destructible;
struct TagLinkInfo;
struct XAnimTree;

enum
{
    SVF_NOCLIENT = 0x01,
    SVF_HITBOXES = 0x02,     // hit-tested by the fixed actor box and the hit boxes
    SVF_COLLMODELS = 0x04,   // hit-tested by the display object's collision models
    SVF_BROADCAST = 0x08,
    SVF_NOCLUSTERS = 0x10,
    SVF_TARGETNAME_HASH = 0x100,   // snapshots carry the hash of the target name
};

// eventFlags
enum
{
    EVENTFLAG_FREE_AFTER_EVENT = 0x1,
    EVENTFLAG_UNLINK_AFTER_EVENT = 0x2,
};

// The flags bits that freeing an entity reads.
enum
{
    FL_DISCONNECTED_PATHS = 0x100,   // the entity may disconnect path links (dynamic paths)
    FL_PATHS_CONNECTED = 0x200,      // set while its paths are connected; the level start disconnects these
    FL_SUPPORTS_LINKTO = 0x100000,   // other entities stand on it
    FL_AI_EVENT_REFERENCE = 0x200000,
    FL_CURSOR_HINT_REFERENCE = 0x400000,
    FL_VEHICLE_REFERENCE = 0x800000,
    FL_WEAPON_LIST_REFERENCE = 0x1000000,
    FL_TARGET_LIST_REFERENCE = 0x2000000,
    FL_SCRIPTED_TARGET_REFERENCE = 0x4000000,
};

// One trajectory's half of a script mover's plan: position or angles.
struct MoverTrajectoryState
{
    float moverDecelTime;   // seconds
    float moverSpeed;       // units or degrees per second
    float moverMidTime;     // seconds of constant speed
    Vec3 moverPos1;         // where acceleration ends
    Vec3 moverPos2;         // where deceleration starts
    Vec3 moverPos3;         // the final point
};

enum
{
    GENTITY_KIND_STATE_SIZE = 96,
};

// One ammunition slot of a weapon item.
struct ItemAmmoSlot
{
    int reserveAmmo;
    int clipAmmo;    // -1 leaves the player's clip as it is
    int itemIndex;   // weapon + 128 x model variant; 0 empty
};

enum
{
    ITEM_AMMO_SLOTS = 2,   // the weapon's and its alternate weapon's
};

// State that each kind of entity reads its own way; an entity uses only the
// view of its kind.
union GameEntityKindState
{
    uint8_t bytes[GENTITY_KIND_STATE_SIZE];
    struct
    {
        MoverTrajectoryState pos;
        MoverTrajectoryState angle;
    } mover;
    struct
    {
        int baselineNum;   // snapshot baseline of an actor spawner
        int team;          // of the actors it makes: 1 axis, 2 allies, 3 neutral
        int spawnerNum;    // serial number the AI's spawner set-up gives it
        int lastSpawnTime;   // level time of its last script spawn, once spawned is set
        int spawned;
    } spawner;
    struct
    {
        int nextHurtTime;     // ms; a trigger_hurt does not hurt again before it
        int threshold;        // trigger_damage: least damage of a hit that counts
        int accumulate;       // trigger_damage: damage taken before it reacts
        int cursorHint;       // use triggers: hint type, -1 inherit
        uint8_t hintString;   // use triggers: hint-string slot, 255 none
        uint8_t requireLookAt;   // trigger_use: used only while looked at
    } trigger;
    struct
    {
        ItemAmmoSlot slots[ITEM_AMMO_SLOTS];
    } item;
};
static_assert(sizeof(GameEntityKindState) == GENTITY_KIND_STATE_SIZE, "GameEntityKindState layout");

enum
{
    MAX_ATTACHED_MODELS = 31,
};

// The server entity. The world links read and write the leading fields.
struct GameEntity
{
    EntityState s;
    uint8_t linked;
    uint8_t bmodel;
    uint16_t svFlags;
    uint8_t eventFlags;
    uint8_t inUse;
    uint32_t clientMask[2];
    Vec3 mins;
    Vec3 maxs;
    int contents;
    Vec3 absmin;
    Vec3 absmax;
    Vec3 currentOrigin;
    Vec3 currentAngles;
    int broadcastTime;   // 0 none; negative always sent; else sent until the server time passes it
    EntHandle ownerNum;
    int eventTime;
    GameClient *client;
    Actor *actor;
    Sentient *sentient;
    Vehicle *vehicle;
    TurretInfo *turret;
    Destructible *destructible;
    uint16_t model;
    uint8_t physicsObject;
    uint8_t takedamage;
    uint8_t active;
    uint8_t handler;
    uint16_t kindFlags;   // 0x1 a spawner that stands clear of solid
    ScrStringId classname;
    ScrStringId script_linkname;
    ScrStringId script_noteworthy;
    ScrStringId target;
    ScrStringId targetname;
    int attachIgnoreCollision;
    int spawnflags;
    int flags;
    int clipmask;
    int processedFrame;
    // The entity that made this one: a missile's parent (the attacker of its
    // explosion, told of its impact), the player behind a mantle blocker.
    // Saved games keep it as the handle it is.
    union
    {
        EntHandle creator;
        EntHandle parent;
    };
    int nextthink;
    int health;
    int maxhealth;
    int dmg;
    int nextTimedRadiusDamageTime;
    int count;
    uint8_t spareGameArea[116];   // unused; keeps the links below where saved games have them
    GameEntity *chainEnt;
    GameEntity *activator;
    GameEntityKindState kind;
    EntHandle missileTarget;
    ScrStringId lookAtName;
    ScrStringId lookAtText;
    ScrStringId soundNotify;
    uint16_t soundAlias;
    uint8_t soundNotifyKeep;
    int soundStartTime;
    int soundDuration;   // -1 unknown
    TagLinkInfo *tagInfo;
    GameEntity *tagChildren;
    void *scriptedAnim;
    uint16_t attachModelNames[MAX_ATTACHED_MODELS];
    ScrStringId attachTagNames[MAX_ATTACHED_MODELS];
    uint16_t pathLinks;
    int pathDisconnectTime;
    float anglelerprate;   // degrees per second; 540 on spawn
    int physObjId;         // 0 or -1 none
    XAnimTree *animTree;
    GameEntity *nextFree;
    uint8_t inUseByScript;
    int birthtime;
};
static_assert(sizeof(GameEntity) == 888, "GameEntity layout");
static_assert(offsetof(GameEntity, linked) == 280 && offsetof(GameEntity, mins) == 296 &&
                  offsetof(GameEntity, contents) == 320 && offsetof(GameEntity, absmin) == 324 &&
                  offsetof(GameEntity, currentAngles) == 360,
              "GameEntity link fields");
// The offsets that saved games store fields at.
static_assert(offsetof(GameEntity, ownerNum) == 376 && offsetof(GameEntity, client) == 384 &&
                  offsetof(GameEntity, actor) == 388 && offsetof(GameEntity, sentient) == 392 &&
                  offsetof(GameEntity, vehicle) == 396 && offsetof(GameEntity, turret) == 400 &&
                  offsetof(GameEntity, destructible) == 404 && offsetof(GameEntity, model) == 408 &&
                  offsetof(GameEntity, classname) == 416 && offsetof(GameEntity, script_linkname) == 418 &&
                  offsetof(GameEntity, script_noteworthy) == 420 && offsetof(GameEntity, target) == 422 &&
                  offsetof(GameEntity, targetname) == 424 && offsetof(GameEntity, creator) == 448 &&
                  offsetof(GameEntity, parent) == 448 &&
                  offsetof(GameEntity, chainEnt) == 592 && offsetof(GameEntity, activator) == 596 &&
                  offsetof(GameEntity, missileTarget) == 696 && offsetof(GameEntity, lookAtName) == 700 &&
                  offsetof(GameEntity, lookAtText) == 702 && offsetof(GameEntity, soundNotify) == 704 &&
                  offsetof(GameEntity, tagInfo) == 720 && offsetof(GameEntity, tagChildren) == 724 &&
                  offsetof(GameEntity, scriptedAnim) == 728 && offsetof(GameEntity, attachModelNames) == 732 &&
                  offsetof(GameEntity, attachTagNames) == 794 && offsetof(GameEntity, animTree) == 872,
              "GameEntity saved fields");

extern GameEntity g_entities[1024];

enum
{
    GCLIENT_TAIL_SIZE = 12,
    // GameClient::sessionState
    SESSION_PLAYING = 0,
    SESSION_DEAD = 1,
    SESSION_SPECTATOR = 2,
    SESSION_INTERMISSION = 3,
};

// One client slot of the game. A respawn clears the record except the fields
// from sessionState through psOffsetTime and antilagTime.
struct GameClient
{
    PlayerState ps;
    int sessionState;      // SESSION_*
    int spectatorClient;   // -1 none
    int statusIcon;
    int archiveTime;   // ms
    int score;
    int kills;
    int assists;
    int downs;
    int revives;
    int headshots;
    int pers;        // script object of the per-player script data
    int connected;   // 0 free, 1 connecting, 2 connected
    int spareSessionWords[2];
    UserCmd cmd;
    UserCmd oldcmd;
    int isLocal;
    int predictItemPickup;
    char netname[32];
    int maxHealth;
    float moveSpeedScale;
    int viewModel;
    int spectatePermissions;
    float linkViewFraction;   // how far a linked player's view follows the tag; 0 after an unlink
    int scriptCameraView;     // the camera-view flag of a script camera's hold
    int spareClientWords[3];
    ClientState clientState;
    int psOffsetTime;
    int followClient;   // -1 none
    int noclip;
    int ufo;
    int freezeControls;
    int buttons;
    int oldButtons;
    int buttonsPressed;
    int latchedButtons;
    float commandAngle1;
    float commandAngle2;
    int damageBlood;
    Vec3 damageFrom;
    int damageFromWorld;
    int respawnTime;
    int drownTime;
    float lastAimSpreadFraction;
    int spareDamageWords[4];
    GameEntity *leanHitbox;
    EntHandle useHoldEnt;
    // Link and movement state of the client think.
    int linkFrozen;
    int bumpStartTime;   // start of the current run of touches with actors
    int lastBumpTime;
    float linkArcs[4];   // lower and upper pitch, lower and upper yaw a linked player may look away
    Quat linkTagRotation;   // the tag's rotation last frame (free view of a linked player)
    uint8_t linkLevelView;   // the link keeps the view level: the roll does not follow the tag
    uint8_t linkTagRotationValid;
    uint8_t linkState[2];   // both cleared by a relative link; [1] set by an absolute link, cleared by an unlink
    EntHandle lookAtEnt;
    int useButtonConsumed;
    int debugHealthUntil;   // ms
    uint8_t debugHealth;
    uint8_t justSpawned;
    uint8_t firing;
    uint8_t nightVision;
    int lastWeapon;
    int groundRefEnt;   // 1023 none
    int lastStand;
    int beingRevived;
    int lastStandProtectedUntil;           // ms; hits before it leave a player in last stand at 1 health
    uint8_t deathInvulnerabilityEnabled;   // the health shield: a killing hit may hold the player at 1
    uint8_t autoPickupDisabled;            // items are picked up on use only
    uint8_t spareLastStandBytes[2];
    uint8_t lastStandArea[16];   // the rest of the last-stand state
    int inactivityTime;
    int inactivityWarning;
    int lastTalkTime;   // ms
    int antilagTime;    // ms
    int spawnTime;      // ms
    int damageFeedbackTime;
    uint8_t weaponChanging;
    uint8_t spareFlagBytes[3];
    int lastCommandTime;   // level time the last user command arrived
    int useHoldTime;       // level time the use hold began
    Vec2 losLastPosition;              // the player's line of sight as last seen: horizontal position,
    Vec2 losLastDirection;             // horizontal view direction
    int losLastTime;                   // and the level time the friendly actors last cleared it
    int lastFlameBadPlaceTime;         // level time a flame weapon last laid a bad place
    uint8_t tail[GCLIENT_TAIL_SIZE];   // the rest of the client's state
};
static_assert(sizeof(GameClient) == 9032, "GameClient layout");
static_assert(offsetof(GameClient, sessionState) == 8364 && offsetof(GameClient, connected) == 8408 &&
                  offsetof(GameClient, cmd) == 8420 && offsetof(GameClient, cmd.buttons) == 8424 &&
                  offsetof(GameClient, cmd.weapon) == 8440 && offsetof(GameClient, cmd.offHandIndex) == 8441 &&
                  offsetof(GameClient, clientState) == 8608 && offsetof(GameClient, psOffsetTime) == 8756 &&
                  offsetof(GameClient, followClient) == 8760 && offsetof(GameClient, leanHitbox) == 8848 &&
                  offsetof(GameClient, useHoldEnt) == 8852 && offsetof(GameClient, lookAtEnt) == 8904 &&
                  offsetof(GameClient, useHoldTime) == 8992 && offsetof(GameClient, lastFlameBadPlaceTime) == 9016 && offsetof(GameClient, tail) == 9020,
              "GameClient field offsets");
