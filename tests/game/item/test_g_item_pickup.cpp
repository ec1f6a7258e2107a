// Picking weapon items up: ammunition by touch, the weapon by use with the
// swap of a third primary weapon, the refusals of last stand and the offhand
// classes, the dropper's first second, the messages and the game log line.
#include "tests/game/item/g_item_fixture.h"

#include "tests/support/test_files.h"
#include "tests/support/test_sv_ring.h"

using namespace gitemtest;

namespace
{
// Takes weapon items by Touch, which collects ammunition and grenades, and by Use, which takes the
// weapon itself, and checks the item, the player's counts, the event and the commands sent. Event
// builds the same text as LastEvent, which needs the event sequence read before the pickup. Where
// earlier steps may have sent something, testsvring::Clear() comes first so that Sent() shows the
// last step alone. ItemNotifyTest runs a level script instead, whose threads leave what they saw
// in dvars.
std::string Event(int event, int weapon)
{
    return std::to_string(event) + " " + std::to_string(weapon);
}

TEST_F(ItemTest, TouchingAnOwnedWeaponTakesClipAndReserveAndRemovesTheItem)
{
    Weapon(1, "gun", 30, 120);
    Own(1);
    Reserve(1) = 10;
    GameEntity *item = Item(1, 20, 5);
    // Read before the touch, so that LastEvent can tell a new event from one left by the spawn.
    const int sequence = ps->eventSequence;
    Dvar_SetBoolByName("pickupPrints", true);
    Touch(item);
    Dvar_SetBoolByName("pickupPrints", false);
    // 10 held + 20 from the item's reserve + 5 from its clip = 35, well under the maximum of 120.
    EXPECT_EQ(35, Reserve(1));
    EXPECT_EQ(0, Clip(1)) << "the clip's rounds go to the reserve";
    EXPECT_FALSE(item->inUse);
    EXPECT_EQ(Event(EV_AMMO_PICKUP, 1), LastEvent(sequence));
    // The \x14 escape takes in every hex digit that follows it. It ends here because g is none; a
    // weapon name starting with a to f would need the literal split in two.
    EXPECT_EQ((std::vector<std::string>{"f \"GAME_PICKUP_AMMO\x14gun\"", "J \"1\""}), Sent());
}

TEST_F(ItemTest, TouchingAWeaponOfTheSameAmmoTakesOnlyTheReserveAndLeavesTheClip)
{
    Weapon(1, "gun", 30, 120);
    Weapon(2, "carbine", 15, 120, 1);   // the gun's ammunition
    Own(1);
    Reserve(1) = 100;
    GameEntity *item = Item(2, 30, 15);
    Touch(item);
    // Only 20 of the item's 30 rounds fit on top of 100, so 10 stay in it and the item remains.
    // Its clip is left alone because the carbine itself is not owned.
    EXPECT_EQ(120, Reserve(1)) << "up to the gun's maximum";
    ASSERT_TRUE(item->inUse);
    EXPECT_EQ(10, item->kind.item.slots[0].reserveAmmo);
    EXPECT_EQ(15, item->kind.item.slots[0].clipAmmo);
    EXPECT_FALSE(Owns(2));

    // A weapon of other ammunition is not touched at all.
    Weapon(3, "pistol", 8, 40);
    // The pistol uses ammunition slot 3, which no held weapon shares.
    GameEntity *other = Item(3, 10, 8);
    testsvring::Clear();
    Touch(other);
    EXPECT_TRUE(other->inUse);
    EXPECT_EQ(10, other->kind.item.slots[0].reserveAmmo);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItemTest, GrenadeItemsGiveGrenadesAndGoWhenEmpty)
{
    Grenade(1, "frag", OFFHAND_CLASS_FRAG_GRENADE, 4);
    GameEntity *item = Item(1, 2, 0);
    Touch(item);
    EXPECT_TRUE(Owns(1)) << "a frag grenade is taken without holding one";
    // The item carried its two grenades as reserve, but a clip-only weapon takes them into the
    // clip.
    EXPECT_EQ(2, Clip(1));
    EXPECT_EQ(0, Reserve(1));
    EXPECT_FALSE(item->inUse);

    // Room for one of three: held grenades are an owned weapon, so the
    // item goes once anything was taken.
    Clip(1) = 3;
    item = Item(1, 3, 0);
    Touch(item);
    // 3 held + 1 = 4, the maximum; the other two are lost with the item.
    EXPECT_EQ(4, Clip(1));
    EXPECT_FALSE(item->inUse);

    // An empty grenade item goes at the first touch, though nothing is taken.
    Clip(1) = 1;
    GameEntity *empty = Item(1, 0, 0);
    testsvring::Clear();
    Touch(empty);
    EXPECT_FALSE(empty->inUse);
    EXPECT_EQ(1, Clip(1));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItemTest, UsingAThirdPrimarySwapsTheCurrentOneAtTheItemsSpot)
{
    Weapon(1, "rifle", 10, 60);
    Weapon(2, "pistol", 8, 40, 1);   // the rifle's ammunition
    Weapon(3, "smg", 30, 100, 1);
    Own(1);
    Own(2);
    ps->weapon = 1;
    // The model number of the weapon in hand becomes the variant of the dropped item, hence 1 +
    // 128 * 2 = 257 below.
    ps->weaponmodels[1] = 2;
    Clip(1) = 7;
    Reserve(1) = 70;   // 30 beyond what the pistol alone can hold
    Dvar_SetBoolByName("pickupPrints", true);
    // Placed away from the origin, so that the position of the dropped rifle shows it was put at
    // the item's spot.
    GameEntity *item = Item(3, 25, 20, {100, 50, 8});
    const int sequence = ps->eventSequence;
    Use(item);

    EXPECT_FALSE(item->inUse);
    EXPECT_TRUE(Owns(3));
    EXPECT_FALSE(Owns(1));
    EXPECT_EQ(20, Clip(3));
    EXPECT_EQ(Event(EV_ITEM_PICKUP, 3), LastEvent(sequence));
    std::vector<GameEntity *> items = Items();
    // The smg's item is gone, so the one item left has to be the rifle.
    ASSERT_EQ(1u, items.size());
    GameEntity *dropped = items[0];
    EXPECT_EQ(1 + 128 * 2, dropped->s.index);
    EXPECT_FLOAT_EQ(100.0f, dropped->currentOrigin.x);
    EXPECT_FLOAT_EQ(50.0f, dropped->currentOrigin.y);
    EXPECT_FLOAT_EQ(8.0f, dropped->currentOrigin.z);
    // The rifle left with its clip and the 30 rounds the pistol cannot hold;
    // the player took them back at once for the smg, without a message.
    EXPECT_EQ(7, dropped->kind.item.slots[0].clipAmmo);
    EXPECT_EQ(0, dropped->kind.item.slots[0].reserveAmmo);
    // 70 - 30 leaves 40, the smg's item adds 25 and the dropped rifle's reserve 30: 95, within the
    // smg's maximum of 100.
    EXPECT_EQ(40 + 25 + 30, Reserve(1));
    EXPECT_EQ((std::vector<std::string>{"J \"1\"", "a 3"}), Sent());
    Dvar_SetBoolByName("pickupPrints", false);
}

TEST_F(ItemTest, AThirdPrimaryIsRefusedWithoutACurrentPrimaryToDrop)
{
    Weapon(1, "rifle", 10, 60);
    Weapon(2, "pistol", 8, 40);
    Weapon(3, "smg", 30, 100);
    Own(1);
    Own(2);
    // Both primary places are taken, but with no weapon in hand there is nothing to swap out.
    ps->weapon = 0;
    GameEntity *item = Item(3, 25, 20);
    Use(item);
    EXPECT_TRUE(item->inUse);
    EXPECT_FALSE(Owns(3));
    // The mark must not outlast a refusal: an item that carries it is passed over when a
    // dropped-weapon slot has to be freed.
    EXPECT_EQ(0, item->flags & FL_ITEM_BEING_TAKEN);
    EXPECT_EQ(std::vector<std::string>{"f \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\""}, Sent());
}

TEST_F(ItemTest, LastStandAndTheSecondaryOffhandLimitWhatMayBeTaken)
{
    Weapon(1, "rifle", 10, 60);
    Grenade(2, "frag", OFFHAND_CLASS_FRAG_GRENADE, 4);
    Grenade(3, "smoke", OFFHAND_CLASS_SMOKE_GRENADE, 2);
    Grenade(4, "flash", OFFHAND_CLASS_FLASH_GRENADE, 2);
    struct Case
    {
        // In order: the movement type, the secondary offhand setting, the weapon and whether it is
        // taken. Types 6 and 7 refuse the rifle, while 6 still allows the frag. Setting 0 admits
        // smoke and refuses flash, and setting 1 does the reverse.
        int pmType, offhandSecondary, weapon;
        bool taken;
    } cases[] = {
        {6, 0, 1, false}, {7, 0, 1, false}, {6, 0, 2, true},  {0, 0, 1, true},
        {0, 1, 3, false}, {0, 0, 3, true},  {0, 0, 4, false}, {0, 1, 4, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pmType) + " " + std::to_string(c.offhandSecondary) + " " +
                     std::to_string(c.weapon));
        // Without this a weapon taken in an earlier case would still count as owned, and Owns
        // would prove nothing.
        memset(ps->weapons, 0, sizeof(ps->weapons));
        ps->pm_type = c.pmType;
        ps->offhandSecondary = c.offhandSecondary;
        GameEntity *item = Item(c.weapon, 1, 1);
        Use(item);
        EXPECT_EQ(c.taken, Owns(c.weapon));
        EXPECT_EQ(c.taken, !item->inUse);
        // A refused item is still in the level; it is freed so that each case starts without the
        // last one's item.
        if (item->inUse)
            G_FreeEntity(item);
    }
    ps->pm_type = 0;
}

TEST_F(ItemTest, TheDropperIsSparedTheRefusalForTheFirstSecond)
{
    Weapon(1, "rifle", 10, 60);
    Own(1);
    Clip(1) = 5;
    GameEntity *dropped = Drop_Weapon(player, 1, 0, 0, 0.0f, 0.0f);
    ASSERT_NE(nullptr, dropped);
    // The item remembers its dropper, here client 0, until its think runs one second later.
    EXPECT_EQ(0, dropped->s.clientNum);
    EXPECT_EQ(level.time + 1000, dropped->nextthink);
    // The drop took the rifle away. Owning it again makes the use below a refusal, which at this
    // point has to stay silent.
    Own(1);
    testsvring::Clear();
    Use(dropped);   // held again: refused
    EXPECT_TRUE(dropped->inUse);
    EXPECT_TRUE(Sent().empty());

    // No frames run here, so the clock is moved to the think time by hand before G_RunThink.
    level.time = dropped->nextthink;
    G_RunThink(dropped);
    // The think has replaced the dropper's number, and the same use that was silent before now
    // sends the message.
    EXPECT_EQ(4, dropped->s.clientNum);
    Use(dropped);
    EXPECT_EQ(std::vector<std::string>{"f \"GAME_PICKUP_CANTCARRYMOREAMMO\x14rifle\""}, Sent());
    // A touch is refused without a word.
    testsvring::Clear();
    // Clip and reserve are both full, so the touch finds no room for the item's rounds.
    Clip(1) = 10;
    Reserve(1) = 60;
    Touch(dropped);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItemTest, NoPickupWhileDeadSpawningFlaggedOrWithAutomaticPickupOff)
{
    Weapon(1, "gun", 30, 120);
    Own(1);
    GameEntity *item = Item(1, 20, 0);
    // Each obstacle is set alone and put back before the next, so a pickup that gets through
    // points to the one check that failed.
    client->autoPickupDisabled = 1;
    Touch(item);
    EXPECT_EQ(0, Reserve(1));
    EXPECT_EQ(0, item->active);
    client->autoPickupDisabled = 0;
    ps->otherFlags |= 0x40;
    Touch(item);
    ps->otherFlags &= ~0x40;
    player->health = 0;
    Touch(item);
    player->health = 100;
    level.clientSpawning = 1;
    Touch(item);
    level.clientSpawning = 0;
    EXPECT_EQ(0, Reserve(1));
    EXPECT_EQ(0, item->active) << "every attempt clears the mark";
    // An attempt without the mark does nothing.
    Item_TryPickup(item, player, 1);
    EXPECT_EQ(0, Reserve(1));
    Touch(item);
    // The same item is taken once nothing stands in the way, which shows that the obstacles alone
    // had held it back.
    EXPECT_EQ(20, Reserve(1));
}

TEST_F(ItemTest, APickupIsLoggedWithTheCleanPlayerName)
{
    Weapon(1, "gun", 30, 120);
    Own(1);
    // The ^1 is a colour code; the log line is expected to carry the bare name Ann.
    I_strncpyz(client->clientState.name, "^1Ann", sizeof(client->clientState.name));
    Touch(Item(1, 20, 0));
    // Closed before reading, so that the line is in the file and not still in a buffer.
    G_CloseGameLog();
    const std::string log =
        testfiles::ReadTextFile(std::string(Dvar_GetString("fs_homepath")) + "\\main\\games_mp.log");
    // The fields are the client's log id, his number 0, the name and the weapon's internal name.
    const std::string line = "Weapon;" + std::to_string(SV_GetClientLogId(0)) + ";0;Ann;gun\n";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
}

TEST_F(ItemTest, AddAmmoClampsClipsAndSharedCaps)
{
    WeaponDef &gun = Weapon(1, "gun", 30, 120);
    Own(1);
    // The clip filled from the reserve; the reserve held to the maximum.
    EXPECT_EQ(150, Item_AddAmmo(player, 1, 0, 500, true));
    // Of the 500 offered, 30 fill the clip and 120 the reserve; the result is what was really
    // taken, 150.
    EXPECT_EQ(30, Clip(1));
    EXPECT_EQ(120, Reserve(1));
    // Everything is full by now, so nothing is added and the result is 0.
    EXPECT_EQ(0, Item_AddAmmo(player, 1, 0, 5, false));
    // Not owned, no weapon of its ammunition: refused.
    Weapon(2, "pistol", 8, 40);
    EXPECT_EQ(0, Item_AddAmmo(player, 2, 0, 5, false));
    EXPECT_EQ(0, Reserve(2));
    // A clip scaled by the multiplier.
    Dvar_SetFloatByName("player_clipSizeMultiplier", 0.5f);
    Clip(1) = 30;
    // Adding no rounds still applies the limit: 30 * 0.5 allows 15, and the clip is cut down to
    // that.
    Item_AddAmmo(player, 1, 0, 0, false);
    EXPECT_EQ(15, Clip(1));
    // Put back to 1 because the dvar is not local to this test.
    Dvar_SetFloatByName("player_clipSizeMultiplier", 1.0f);
    (void)gun;
}
}   // namespace

namespace
{
// A level whose script spawns a weapon item and waits for it to be taken.
class ItemNotifyTest : public gclienttest::ClientTest
{
protected:
    // The files have to be in place before the game starts, because the level's script and the
    // weapon are loaded from them.
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        // Emptied so that the rifle comes from the weapon file written below and not from a
        // definition left in the table.
        BG_ClearWeaponDefs();
        bg_weaponTable.count = 0;
        // main spawns the item and starts one thread waiting on it and one on the player. Each
        // thread writes what its notify passed into dvars, where the test can read it.
        levelFiles.Write({
            {"weapons/sp/rifle", "WEAPONFILE\\clipSize\\7\\maxAmmo\\20\\ammoName\\rifle\\displayName\\RIFLE"},
            {"maps/testmap.gsc", "main()\n{\n"
                                 "\tlevel.item = spawn(\"weapon_rifle\", (0, 0, 0));\n"
                                 "\tthread watchitem();\n"
                                 "\tthread watchplayer(getent(\"player\", \"classname\"));\n"
                                 "}\n"
                                 "watchitem()\n{\n"
                                 "\tlevel.item waittill(\"trigger\", who, dropped);\n"
                                 "\tsetdvar(\"taker\", isdefined(who) + \" \" + (who == getent(\"player\", \"classname\")));\n"
                                 "\tsetdvar(\"dropped\", isdefined(dropped));\n"
                                 "}\n"
                                 "watchplayer(p)\n{\n"
                                 "\tp waittill(\"pickup\", item, dropped);\n"
                                 "\tsetdvar(\"picked\", item == level.item);\n"
                                 "}\n"},
        });
        // Registered as empty strings, so a watcher that never woke leaves "", which differs from
        // the "0" expected for dropped.
        for (const char *name : {"taker", "dropped", "picked"})
            Dvar_RegisterString(name, "", DVAR_EXTERNAL, "What the item watchers saw");
    }
};

TEST_F(ItemNotifyTest, TakingAWeaponNotifiesTheItemAndThePlayer)
{
    // Spawned before the scripts start, because main looks the player up by class name and hands
    // him to watchplayer.
    Spawn(player);
    player->health = 100;
    G_LevelScriptsStart();
    GameEntity *item = nullptr;
    for (GameEntity &ent : g_entities)
        if (ent.inUse && ent.s.eType == ET_ITEM)
            item = &ent;
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(ENTITY_HANDLER_ITEM, item->handler);
    EXPECT_STREQ("weapon_rifle", Scr_StringFromId(item->classname, SCRIPTINSTANCE_SERVER));
    item->active = 1;
    Item_TryPickup(item, player, 0);
    EXPECT_FALSE(item->inUse);
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);   // the frame's recorder does not
    // The first 1 says that the item's notify passed an entity, the second that it was the player.
    EXPECT_STREQ("1 1", Dvar_GetString("taker"));
    // No weapon was swapped out, so the dropped argument of the notify is undefined.
    EXPECT_STREQ("0", Dvar_GetString("dropped"));
    EXPECT_STREQ("1", Dvar_GetString("picked"));
}
}   // namespace
