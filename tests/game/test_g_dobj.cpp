// Display objects of entities: the model list with its attachments, the
// model index in the entity state, a full pool, a parent losing its model,
// bones and tags in the world, the skeleton posed once a skeleton frame, the
// animation trees by entity type and the vehicle seat point.
#include "tests/game/g_dobj_test_support.h"

#include "gameshared/bg_clientinfo.h"

using namespace gdobjtest;

namespace
{
enum
{
    PARENT = 40,
    AT_TAG = 41,
    AT_ORIGIN = 42,
};

TEST_F(DObjEntityTest, TheModelAndItsAttachmentsMakeOneObject)
{
    GameEntity &ent = Modelled(PARENT, "turret");
    ent.s.eType = ET_SCRIPTMOVER;
    ASSERT_EQ(G_EntAttach(&ent, "gun", Tag("tag_barrel"), true), 1);
    ASSERT_EQ(G_EntAttach(&ent, "crate", Tag("tag_pivot"), false), 1);

    const DObj *obj = Com_GetServerDObj(PARENT);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->numModels, 3);
    EXPECT_STREQ(DObjGetModel(obj, 0)->name, "turret");
    EXPECT_STREQ(DObjGetModel(obj, 1)->name, "gun");
    EXPECT_STREQ(DObjGetModel(obj, 2)->name, "crate");
    EXPECT_EQ(DObjGetAttachment(obj, 1), 2);   // tag_barrel
    EXPECT_EQ(DObjGetAttachment(obj, 2), 1);   // tag_pivot
    EXPECT_EQ(obj->ignoreCollision, 0x2u);
    EXPECT_EQ(ent.s.index, ent.model);

    // The clients of a script mover learn its first four attachments.
    const LerpEntityStateScriptMover &mover = ent.s.lerp.u.scriptMover;
    EXPECT_EQ(mover.attachModelIndex[0], G_ModelIndex("gun"));
    EXPECT_EQ(mover.attachTagIndex[0], G_TagIndex("tag_barrel"));
    EXPECT_EQ(mover.attachModelIndex[1], G_ModelIndex("crate"));
    EXPECT_EQ(mover.attachTagIndex[1], G_TagIndex("tag_pivot"));
    EXPECT_EQ(mover.attachModelIndex[2], 0);
    EXPECT_EQ(mover.attachTagIndex[2], 0);

    // The gun's flash hangs at the barrel: 5 along the pivot's forward axis.
    Vec3 flash;
    ASSERT_EQ(G_DObjGetWorldTagPos(&ent, Tag("tag_flash"), &flash), 1);
    EXPECT_TRUE(Near(flash, {0, 15, 20})) << flash.x << " " << flash.y << " " << flash.z;

    ASSERT_EQ(G_EntDetach(&ent, "gun", Tag("tag_barrel")), 1);
    obj = Com_GetServerDObj(PARENT);
    ASSERT_EQ(obj->numModels, 2);
    EXPECT_STREQ(DObjGetModel(obj, 1)->name, "crate");
    EXPECT_EQ(obj->ignoreCollision, 0u);
    EXPECT_EQ(G_DObjGetWorldTagPos(&ent, Tag("tag_flash"), &flash), 0);
    G_EntDetachAll(&ent);
}

TEST_F(DObjEntityTest, TheModelIndexGoesIntoTheStateFieldOfTheType)
{
    const struct
    {
        int eType;
        bool index, un3;
    } cases[] = {{ET_GENERAL, true, false},        {ET_SCRIPTMOVER, true, false}, {ET_MG42, true, false},
                 {ET_ACTOR, true, false},          {ET_PLANE, false, true},       {ET_VEHICLE, false, true},
                 {ET_VEHICLE_CORPSE, false, true}, {ET_ITEM, false, false},       {ET_PLAYER_CORPSE, false, false}};
    const int crate = G_ModelIndex("crate");
    for (const auto &c : cases)
    {
        GameEntity &ent = Ent(PARENT);
        ent.s.eType = c.eType;
        ent.s.index = 0;
        ent.s.un3 = 0;
        ent.model = (uint16_t)crate;
        G_DObjUpdate(&ent);
        EXPECT_NE(Com_GetServerDObj(PARENT), nullptr) << c.eType;
        EXPECT_EQ(ent.s.index, c.index ? crate : 0) << c.eType;
        EXPECT_EQ(ent.s.un3, c.un3 ? crate : 0) << c.eType;
        G_DObjFree(&ent);
        EXPECT_EQ(Com_GetServerDObj(PARENT), nullptr);
    }
}

TEST_F(DObjEntityTest, AFullPoolIsTheNoFreeDObjsError)
{
    GameEntity &ent = Ent(PARENT);
    ent.model = (uint16_t)G_ModelIndex("crate");
    while (Com_AllocDObjSlot())
        ;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { G_DObjUpdate(&ent); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, "\x15No free DObjs");
    EXPECT_EQ(Com_GetServerDObj(PARENT), nullptr);
}

TEST_F(DObjEntityTest, LosingTheModelUnlinksTheChildrenAtTagsOnly)
{
    GameEntity &parent = Modelled(PARENT, "turret");
    static Vehicle vehicle;
    parent.vehicle = &vehicle;
    GameEntity &atTag = Ent(AT_TAG), &atOrigin = Ent(AT_ORIGIN);
    ASSERT_EQ(G_EntLinkTo(&atTag, &parent, Tag("tag_barrel")), 1);
    ASSERT_EQ(G_EntLinkTo(&atOrigin, &parent, 0), 1);

    // A rebuild with the tag still there keeps both, the tag child with its bone.
    G_DObjUpdate(&parent);
    EXPECT_EQ(g_vehicleDObjRefreshes.refreshCalls, 1);
    ASSERT_NE(atTag.tagInfo, nullptr);
    EXPECT_EQ(atTag.tagInfo->index, 2);

    // A model without the tag: the child there goes.
    parent.model = (uint16_t)G_ModelIndex("crate");
    G_DObjUpdate(&parent);
    EXPECT_EQ(atTag.tagInfo, nullptr);
    ASSERT_NE(atOrigin.tagInfo, nullptr);
    ASSERT_EQ(G_EntLinkTo(&atTag, &parent, Tag("tag_lid")), 1);

    parent.model = 0;
    G_DObjUpdate(&parent);
    EXPECT_EQ(Com_GetServerDObj(PARENT), nullptr);
    EXPECT_EQ(g_vehicleDObjRefreshes.refreshCalls, 3);
    EXPECT_EQ(g_vehicleDObjRefreshes.lastRefreshEntity, PARENT);
    EXPECT_EQ(atTag.tagInfo, nullptr);
    ASSERT_NE(atOrigin.tagInfo, nullptr);
    EXPECT_EQ(atOrigin.tagInfo->index, -1);
    EXPECT_EQ(parent.tagChildren, &atOrigin);
    EXPECT_EQ(atOrigin.tagInfo->next, nullptr);
    parent.vehicle = nullptr;
}

TEST_F(DObjEntityTest, BonesAndTagsAreCarriedByTheEntityPlacement)
{
    GameEntity &ent = Modelled(PARENT, "turret", {100, 50, 8}, {0, 90, 0});
    // Model space: the pivot 20 up turned a quarter, the barrel 10 along
    // the pivot's forward (+y); the entity turns it a quarter more.
    Vec3 pos;
    ASSERT_EQ(G_DObjGetWorldTagPos(&ent, Tag("tag_barrel"), &pos), 1);
    EXPECT_TRUE(Near(pos, {90, 50, 28})) << pos.x << " " << pos.y << " " << pos.z;
    EXPECT_EQ(G_DObjGetWorldTagPos(&ent, Tag("tag_missing"), &pos), 0);

    Matrix43 mat;
    G_DObjGetWorldBoneMatrix(&ent, 1, &mat);
    EXPECT_TRUE(Near(mat.row[3], {100, 50, 28}));
    EXPECT_TRUE(Near(mat.row[0], {-1, 0, 0})) << mat.row[0].x << " " << mat.row[0].y;   // forward, turned twice
    EXPECT_TRUE(Near(mat.row[2], {0, 0, 1}));
    G_DObjGetWorldBonePos(&ent, 0, &pos);
    EXPECT_TRUE(Near(pos, {100, 50, 8}));

    const BoneMatrix *local = G_DObjGetLocalBoneMatrix(&ent, 2);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(Near(local->trans, {0, 10, 20}));
    EXPECT_EQ(G_DObjGetLocalBoneMatrix(&ent, 3), nullptr);   // beyond the bones

    // Without an object the entity's own placement stands in.
    G_DObjGetWorldBoneMatrix(&Ent(AT_TAG), 0, &mat);
    EXPECT_EQ(G_DObjGetLocalBoneMatrix(&Ent(AT_TAG), 0), nullptr);
    EXPECT_TRUE(Near(mat.row[3], {0, 0, 0}));
}

TEST_F(DObjEntityTest, TheSkeletonIsPosedOnceASkeletonFrame)
{
    GameEntity &ent = Modelled(PARENT, "turret");
    ent.handler = 10;   // a vehicle's row: its controllers turn the turret (the pivot) and the barrel
    static Vehicle vehicle;
    memset(&vehicle.bones, 0xff, sizeof(vehicle.bones));
    vehicle.bones.turret = 1;
    vehicle.bones.barrel = 2;
    ent.vehicle = &vehicle;
    ent.s.lerp.u.vehicle.gunYaw = 90.0f;   // the turret's yaw stands for the pivot's own quarter turn
    const DObj *obj = Com_GetServerDObj(PARENT);
    const auto controlled = [&] { return obj->skel.partBits[DOBJ_SKEL_CONTROL][0]; };
    const uint32_t barrelOnly[4] = {0x20000000, 0, 0, 0};   // bone 0 is the top bit
    G_DObjControllers(&ent, barrelOnly);
    // The bones it hangs from come along.
    EXPECT_EQ(controlled(), 0x60000000u);
    EXPECT_EQ(obj->skel.timeStamp, SV_GetSkeletonFrame());
    EXPECT_EQ(obj->skel.partBits[DOBJ_SKEL_CALC][0], 0xE0000000u);
    EXPECT_EQ((uintptr_t)obj->skel.mat % 16, 0u);

    const_cast<DObj *>(obj)->skel.partBits[DOBJ_SKEL_CONTROL][0] = 0;
    G_DObjControllers(&ent, barrelOnly);
    G_DObjCalcBone(&ent, 1);
    Vec3 pos;
    G_DObjGetWorldTagPos(&ent, Tag("tag_barrel"), &pos);
    EXPECT_EQ(controlled(), 0u) << "finished bones are not posed again this frame";

    const uint32_t previous = SV_GetSkeletonFrame();
    G_StartSkeletonFrame();
    EXPECT_NE(SV_GetSkeletonFrame(), previous);
    EXPECT_NE(SV_GetSkeletonFrame(), 0u);
    EXPECT_EQ(SV_GetSkeletonMemoryUsed(), 0);
    G_DObjCalcBone(&ent, 1);
    EXPECT_EQ(controlled(), 0x40000000u);
    EXPECT_EQ(obj->skel.partBits[DOBJ_SKEL_CALC][0], 0xC0000000u) << "an older frame's bones are cleared";
    G_DObjGetWorldTagPos(&ent, Tag("tag_barrel"), &pos);
    EXPECT_EQ(controlled(), 0x60000000u);
    EXPECT_TRUE(Near(pos, {0, 10, 20})) << pos.x << " " << pos.y << " " << pos.z;
    ent.vehicle = nullptr;
}

TEST_F(DObjEntityTest, SkeletonMemoryIsAlignedAndRunsOutSafely)
{
    G_StartSkeletonFrame();
    char *one = static_cast<char *>(SV_AllocSkelMemory(1));
    char *two = static_cast<char *>(SV_AllocSkelMemory(40));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ((uintptr_t)one % 16, 0u);
    EXPECT_EQ(two - one, 16);
    EXPECT_EQ(SV_GetSkeletonMemoryUsed(), 64) << "sizes are rounded up to 16 bytes";
    EXPECT_EQ(SV_AllocSkelMemory(-1), nullptr);
    while (SV_AllocSkelMemory(4096))
        ;
    while (SV_AllocSkelMemory(16))
        ;
    // No memory left this frame: no bones are read, the entity stands in.
    GameEntity &ent = Modelled(PARENT, "turret", {5, 6, 7});
    Vec3 pos;
    ASSERT_EQ(G_DObjGetWorldTagPos(&ent, Tag("tag_barrel"), &pos), 1);
    EXPECT_TRUE(Near(pos, {5, 6, 7}));
    EXPECT_EQ(G_DObjGetLocalBoneMatrix(&ent, 2), nullptr);
    G_StartSkeletonFrame();
    ASSERT_EQ(G_DObjGetWorldTagPos(&ent, Tag("tag_barrel"), &pos), 1);
    EXPECT_TRUE(Near(pos, {5, 16, 27}));
}

TEST_F(DObjEntityTest, AnimationTreesComeFromTheOwnerOfEachType)
{
    XAnimTree own = {}, player = {}, actor = {}, corpse = {};
    BG_GetServerClientInfo(2)->pXAnimTree = &player;
    const struct
    {
        int eType;
        bool nonHuman;
        bool withClient;
        XAnimTree *entTree, *byType;
    } cases[] = {
        {ET_GENERAL, false, false, &own, nullptr},      {ET_SCRIPTMOVER, false, false, &own, &own},
        {ET_PLAYER, false, true, &player, nullptr},     {ET_PLAYER_CORPSE, false, false, &player, nullptr},
        {ET_INVISIBLE, false, false, &player, nullptr}, {ET_ACTOR, false, false, &actor, &actor},
        {ET_ACTOR, true, false, &own, nullptr},         {ET_ACTOR_CORPSE, false, false, &corpse, &corpse},
        {ET_ACTOR_CORPSE, true, false, &own, nullptr},  {ET_VEHICLE, false, false, &own, nullptr},
    };
    for (const auto &c : cases)
    {
        GameEntity &ent = Ent(PARENT);
        ent.inUse = 1;
        ent.s.eType = c.eType;
        ent.s.clientNum = 2;
        ent.client = c.withClient ? &g_clients[2] : nullptr;
        ent.animTree = &own;
        // The actor's slot keeps its tree; a corpse keeps the tree its list gave it.
        g_actors[5].type = c.nonHuman ? 1 : 0;
        ent.actor = c.eType == ET_ACTOR ? &g_actors[5] : nullptr;
        Actor_SetSlotAnimTree(5, &actor);
        ActorCorpseInfo *slot = Actor_GetCorpseInfo(3);
        slot->entnum = PARENT;
        slot->tree = &corpse;
        ent.s.lerp.u.actor.index.corpseNum = 3;
        ent.s.lerp.u.actor.species = c.nonHuman ? 1 : 0;
        EXPECT_EQ(G_GetEntAnimTree(&ent), c.entTree) << c.eType << " " << c.nonHuman;
        EXPECT_EQ(G_GetAnimTreeByType(PARENT, c.eType), c.byType) << c.eType << " " << c.nonHuman;
    }
    // Only a slot in use, of that type and below the entity count.
    EXPECT_EQ(G_GetAnimTreeByType(PARENT, ET_ACTOR), nullptr);
    Ent(PARENT).s.eType = ET_SCRIPTMOVER;
    EXPECT_EQ(G_GetAnimTreeByType(PARENT, ET_SCRIPTMOVER), &own);
    level.num_entities = PARENT;
    EXPECT_EQ(G_GetAnimTreeByType(PARENT, ET_SCRIPTMOVER), nullptr);
    level.num_entities = MAX_GENTITIES;
    Ent(PARENT).inUse = 0;
    EXPECT_EQ(G_GetAnimTreeByType(PARENT, ET_SCRIPTMOVER), nullptr);
    EXPECT_EQ(G_GetAnimTreeByType(-1, ET_SCRIPTMOVER), nullptr);
    BG_GetServerClientInfo(2)->pXAnimTree = nullptr;
    Ent(PARENT).client = nullptr;
    Ent(PARENT).actor = nullptr;
    Actor_SetSlotAnimTree(5, nullptr);
    g_actors[5].type = 0;
    Actor_GetCorpseInfo(3)->entnum = -1;
    Actor_GetCorpseInfo(3)->tree = nullptr;
}

// The seats' tags come from the vehicle's definition and the seat table:
// gunner seat 1 is "tag_gunner1" (20 up, turned a quarter, 10 along); the
// definition has no driver's seat nor a third gunner's (though the model has
// "tag_gunner3"), and its gunner seat 2 has no tag on the model.
TEST_F(DObjEntityTest, TheSeatPointLies500AlongTheSeatTag)
{
    AddModel("gunship",
             {modeltest::Root("tag_origin"), modeltest::Child("tag_pivot", 0, {0, 0, 20}, 0, 0, kQuarterTurnZ),
              modeltest::Child("tag_gunner1", 1, {10, 0, 0}), modeltest::Child("tag_gunner3", 0, {0, 0, 5})});
    GameEntity &ent = Modelled(PARENT, "gunship", {0, 0, 0}, {0, 0, 0});
    Vec3 point = {1, 2, 3};
    EXPECT_EQ(G_GetVehicleSeatTagPoint(&ent, 1, &point), 0) << "not a vehicle";
    const VehicleInfo saved = veh_infoTable.infos[0];
    VehicleInfo &info = veh_infoTable.infos[0];
    info = VehicleInfo{};
    info.numberOfGunners = 2;
    info.numberOfSeats = 2;
    static Vehicle vehicle;
    vehicle.infoIndex = 0;
    ent.vehicle = &vehicle;
    EXPECT_EQ(G_GetVehicleSeatTagPoint(&ent, 0, &point), 0) << "no such seat";
    EXPECT_EQ(G_GetVehicleSeatTagPoint(&ent, 3, &point), 0) << "no such seat";
    EXPECT_EQ(G_GetVehicleSeatTagPoint(&ent, 2, &point), 0) << "no such tag";
    ASSERT_EQ(G_GetVehicleSeatTagPoint(&ent, 1, &point), 1);
    EXPECT_TRUE(Near(point, {0, 510, 20})) << point.x << " " << point.y << " " << point.z;
    ent.vehicle = nullptr;
    veh_infoTable.infos[0] = saved;
}
}   // namespace
