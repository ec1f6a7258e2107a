// Physics presets and constraint files: written by the physics writer, read
// through the file system, and held once a level in the file-data table.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/physics/phys_file_test_support.h"
#include "tests/support/phys_file_damage.h"
#include "tests/support/test_random.h"

using namespace physfiletest;

namespace
{
// A loaded preset against the writer's own account of the same description.
void ExpectPresetValues(const PhysPreset *p, const pw::PresetValues &v)
{
    // An ASSERT in a helper returns from the helper alone, so the calling test would carry on with
    // a null record. Callers that read the record themselves assert on it first.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, 0);
    EXPECT_FLOAT_EQ(p->mass, v.mass);
    EXPECT_FLOAT_EQ(p->bounce, v.bounce);
    EXPECT_FLOAT_EQ(p->friction, v.friction);
    EXPECT_FLOAT_EQ(p->bulletForceScale, v.bulletForceScale);
    EXPECT_FLOAT_EQ(p->explosiveForceScale, v.explosiveForceScale);
    // Texts are compared by content. An unset prefix has to be stored as an empty string, since a
    // null pointer does not equal "" here.
    EXPECT_STREQ(p->sndAliasPrefix, v.sndAliasPrefix.c_str());
    EXPECT_FLOAT_EQ(p->piecesSpreadFraction, v.piecesSpreadFraction);
    EXPECT_FLOAT_EQ(p->piecesUpwardVelocity, v.piecesUpwardVelocity);
    EXPECT_EQ(p->canFloat, v.canFloat);
    EXPECT_FLOAT_EQ(p->gravityScale, v.gravityScale);
}

// Walks every slot up to PHYS_MAX_CONSTRAINTS rather than stopping at count, so the defaults of
// unused slots and the companions added after parsing are held to the writer's values too. A new
// field of the record needs a line here, or a wrong value in it passes unseen.
void ExpectConstraintValues(const PhysConstraints *set, const pw::ConstraintsValues &v)
{
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, v.count);
    for (int i = 0; i < PHYS_MAX_CONSTRAINTS; ++i)
    {
        SCOPED_TRACE("slot " + std::to_string(i));
        const PhysConstraint &c = set->data[i];
        const pw::ConstraintValues &w = v.slots[i];
        // The writer's values have no counterpart for this field; the file loader has to leave it
        // 0 in used and unused slots alike.
        EXPECT_EQ(c.targetName, 0);
        EXPECT_EQ(c.type, w.type);
        EXPECT_EQ(c.end1Kind, w.end1Kind);
        EXPECT_EQ(c.end2Kind, w.end2Kind);
        EXPECT_STREQ(c.bone1Name, w.bone1Name.c_str());
        EXPECT_STREQ(c.bone2Name, w.bone2Name.c_str());
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(c.offset[k], w.offset[k]);
            EXPECT_FLOAT_EQ(c.shakeScale[k], w.shakeScale[k]);
        }
        EXPECT_EQ(c.timeout, w.timeout);
        EXPECT_EQ(c.minHealth, w.minHealth);
        EXPECT_EQ(c.maxHealth, w.maxHealth);
        EXPECT_FLOAT_EQ(c.damp, w.damp);
        EXPECT_FLOAT_EQ(c.power, w.power);
        EXPECT_FLOAT_EQ(c.spinScale, w.spinScale);
        EXPECT_FLOAT_EQ(c.minAngle, w.minAngle);
        EXPECT_FLOAT_EQ(c.maxAngle, w.maxAngle);
    }
}

// Each helper writes a description to disk and loads it back by its bare name; the loader puts the
// folder in front itself. A name works once a level: loading it again returns the first record,
// whatever was written in between, so tests that load many descriptions number their names.
class PhysPresetFileTest : public PhysFileTest
{
protected:
    const PhysPreset *LoadPreset(const char *name, const pw::Preset &p)
    {
        tree.Write(std::string("physic/") + name, pw::WritePresetFile(p));
        return Phys_LoadPreset(name, Hunk_Alloc);
    }

    const PhysConstraints *LoadConstraints(const char *name, const pw::Constraints &c)
    {
        tree.Write(std::string("physconstraints/") + name, pw::WriteConstraintsFile(c));
        return Phys_LoadConstraints(name, Hunk_Alloc);
    }
};

// The clamps, defaults and conversions of a preset, each against a figure of
// its own and against the writer's values of the whole record.
TEST_F(PhysPresetFileTest, PresetValuesAreClampedAndConverted)
{
    struct Case
    {
        const char *what;
        std::function<void(pw::Preset &)> set;
        // Expected figures as stored, after clamping and conversion. They are written out by hand
        // so that a mistake made alike in the loader and in PresetValuesOf still shows.
        float mass, friction, gravityScale;
        const char *sndAliasPrefix;
    };
    // Mass is held to 1 through 2000 and stored in thousandths: 250 gives 0.25, 5000 is cut to
    // 2000 and gives 2, and both 0 and -3 rise to 1 and give 0.001. gravityScale is held to 0.01
    // through 10 with no scaling, and is 1 when left unset.
    const Case cases[] = {
        {"nothing set: mass 0 clamped to 1", [](pw::Preset &) {}, 0.001f, 0, 1, ""},
        {"mass 5000 stores 2", [](pw::Preset &p) { p.mass = 5000; }, 2, 0, 1, ""},
        {"mass 250", [](pw::Preset &p) { p.mass = 250; }, 0.25f, 0, 1, ""},
        {"mass below 1", [](pw::Preset &p) { p.mass = -3; }, 0.001f, 0, 1, ""},
        {"gravityScale 50 stores 10", [](pw::Preset &p) { p.gravityScale = 50; }, 0.001f, 0, 10, ""},
        {"gravityScale 0.001 stores 0.01", [](pw::Preset &p) { p.gravityScale = 0.001f; }, 0.001f, 0, 0.01f, ""},
        {"gravityScale 0.5", [](pw::Preset &p) { p.gravityScale = 0.5f; }, 0.001f, 0, 0.5f, ""},
        {"isFrictionInfinity with friction 0.5",
         [](pw::Preset &p)
         {
             // The flag wins over a friction given in the same file: 0.5 is dropped and 1e10
             // stored.
             p.friction = 0.5f;
             p.isFrictionInfinity = 1;
         },
         0.001f, 1e10f, 1, ""},
        {"isFrictionInfinity 7 counts as set",
         [](pw::Preset &p)
         {
             p.friction = 0.5f;
             p.isFrictionInfinity = 7;
         },
         0.001f, 1e10f, 1, ""},
        {"isFrictionInfinity 0 keeps the friction",
         [](pw::Preset &p)
         {
             p.friction = 0.5f;
             p.isFrictionInfinity = 0;
         },
         0.001f, 0.5f, 1, ""},
        {"every key",
         [](pw::Preset &p)
         {
             p = pw::Preset();
             p.mass = 1500;
             p.bounce = 0.3f;
             p.friction = 0.8f;
             p.bulletForceScale = 1.5f;
             p.explosiveForceScale = 2.5f;
             p.sndAliasPrefix = "metal";
             p.piecesSpreadFraction = 0.4f;
             p.piecesUpwardVelocity = 120;
             p.canFloat = 1;
             p.gravityScale = 2;
         },
         1.5f, 0.8f, 2, "metal"},
    };
    // The counter gives each case its own file name. With a shared name, the second case would get
    // the first one's record back from the file-data table.
    int n = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        pw::Preset p;
        c.set(p);
        const std::string name = "preset" + std::to_string(n++);
        const PhysPreset *preset = LoadPreset(name.c_str(), p);
        ASSERT_NE(preset, nullptr) << TakeConsole();
        EXPECT_STREQ(preset->name, name.c_str());
        EXPECT_FLOAT_EQ(preset->mass, c.mass);
        EXPECT_FLOAT_EQ(preset->friction, c.friction);
        EXPECT_FLOAT_EQ(preset->gravityScale, c.gravityScale);
        EXPECT_STREQ(preset->sndAliasPrefix, c.sndAliasPrefix);
        // Covers the fields that have no column in the table, such as bounce and the force scales.
        ExpectPresetValues(preset, pw::PresetValuesOf(p));
        // A load that succeeds prints nothing. TakeConsole also empties the text, so one case's
        // output does not reach the next.
        EXPECT_EQ(TakeConsole(), "");
    }
}

// Slots, types and the pass after parsing, each against the writer's values.
TEST_F(PhysPresetFileTest, ConstraintFilesFillTheirSlots)
{
    struct Case
    {
        const char *what;
        std::function<void(pw::Constraints &)> set;
        // Holds the figures that matter for the case; the whole record is compared with the
        // writer's values afterwards.
        std::function<void(const PhysConstraints *)> check;
    };
    const Case cases[] = {
        {"nothing: every slot has end kinds 3 and empty bone names", [](pw::Constraints &) {},
         [](const PhysConstraints *s)
         {
             EXPECT_EQ(s->count, 0);
             EXPECT_EQ(s->data[15].end1Kind, 3);
             EXPECT_STREQ(s->data[15].bone2Name, "");
         }},
        {"actuator gets a point companion",
         [](pw::Constraints &c)
         {
             c.groups[0].type = "actuator";
             c.groups[0].bone1Name = "j_arm";
             c.groups[0].bone2Name = "j_base";
             c.groups[0].offset[1] = 2.5f;
             c.groups[0].power = 40;
             c.groups[0].timeout = 5;
         },
         [](const PhysConstraints *s)
         {
             // One group fills two slots: the actuator in slot 0 and a point constraint in slot 1,
             // so count is 2.
             EXPECT_EQ(s->count, 2);
             EXPECT_EQ(s->data[0].type, PHYS_CONSTRAINT_ACTUATOR);
             EXPECT_EQ(s->data[1].type, PHYS_CONSTRAINT_POINT);
             // With the type set equal, the copy has to match slot 0 byte for byte. That includes
             // the bone name pointers, so the companion shares the actuator's strings instead of
             // holding copies of its own.
             PhysConstraint companion = s->data[1];
             companion.type = PHYS_CONSTRAINT_ACTUATOR;
             EXPECT_EQ(memcmp(&companion, &s->data[0], sizeof(companion)), 0);
         }},
        {"launch loses its third shake scale",
         [](pw::Constraints &c)
         {
             c.groups[0].type = "launch";
             c.groups[0].shakeScale[0] = 1;
             c.groups[0].shakeScale[1] = 2;
             c.groups[0].shakeScale[2] = 3;
         },
         [](const PhysConstraints *s)
         {
             EXPECT_EQ(s->data[0].type, PHYS_CONSTRAINT_LAUNCH);
             EXPECT_FLOAT_EQ(s->data[0].shakeScale[0], 1);
             EXPECT_FLOAT_EQ(s->data[0].shakeScale[1], 2);
             // The file gives 1, 2 and 3; a launch keeps the first two and stores 0 for the third.
             EXPECT_FLOAT_EQ(s->data[0].shakeScale[2], 0);
         }},
        {"Hinge in capitals is type 3",
         [](pw::Constraints &c)
         {
             // Type names are matched without regard to case, unlike the header word of the file,
             // which is refused in lower case.
             c.groups[0].type = "Hinge";
             c.groups[0].minAngle = -30;
             c.groups[0].maxAngle = 60;
         },
         [](const PhysConstraints *s)
         {
             EXPECT_EQ(s->count, 1);
             EXPECT_EQ(s->data[0].type, PHYS_CONSTRAINT_HINGE);
         }},
        {"yaw and pitch win over the shake scales they share",
         [](pw::Constraints &c)
         {
             // Pitch is stored in shakeScale[0] and yaw in shakeScale[1]. With both forms in the
             // file, 10 and 20 replace the 1 and 2.
             c.groups[0].type = "fake_shake";
             c.groups[0].shakeScale[0] = 1;
             c.groups[0].shakeScale[1] = 2;
             c.groups[0].pitch = 10;
             c.groups[0].yaw = 20;
             c.groups[0].spinScale = 4;
         },
         [](const PhysConstraints *s)
         {
             EXPECT_FLOAT_EQ(s->data[0].shakeScale[0], 10);
             EXPECT_FLOAT_EQ(s->data[0].shakeScale[1], 20);
         }},
        {"four groups, two actuators: eight in use",
         [](pw::Constraints &c)
         {
             // The four groups take slots 0 to 3 in file order. Companions are added only after
             // that, one for each actuator in the same order: slot 4 copies group 0 and slot 5
             // copies group 2. That makes a count of 4 + 2 = 6.
             const char *types[] = {"actuator", "ROPE", "actuator", "distance"};
             for (int g = 0; g < 4; ++g)
             {
                 c.groups[g].type = types[g];
                 c.groups[g].bone1Name = "b" + std::to_string(g);
                 // Damp and maxHealth differ from group to group, so values landing in the wrong
                 // slot show up in the full comparison.
                 c.groups[g].damp = (float)g;
                 c.groups[g].maxHealth = 100 * g;
             }
         },
         [](const PhysConstraints *s)
         {
             EXPECT_EQ(s->count, 6);
             EXPECT_STREQ(s->data[4].bone1Name, "b0");
             EXPECT_STREQ(s->data[5].bone1Name, "b2");
         }},
        {"a none before a type: the later type takes the first slot",
         [](pw::Constraints &c)
         {
             // The type goes to the next free slot, while the other keys go to the slot of their
             // group number. The none takes no slot, so joint from group 1 lands in slot 0 beside
             // the bone name "first", and "second" stays in slot 1 with count at 1. Code that
             // moves types and names together would break this.
             c.groups[0].type = "none";
             c.groups[0].bone1Name = "first";
             c.groups[1].type = "joint";
             c.groups[1].bone1Name = "second";
         },
         [](const PhysConstraints *s)
         {
             EXPECT_EQ(s->count, 1);
             EXPECT_EQ(s->data[0].type, PHYS_CONSTRAINT_JOINT);
             EXPECT_STREQ(s->data[0].bone1Name, "first");
             EXPECT_STREQ(s->data[1].bone1Name, "second");
         }},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        pw::Constraints desc;
        c.set(desc);
        const std::string name = "set" + std::to_string(n++);
        const PhysConstraints *set = LoadConstraints(name.c_str(), desc);
        ASSERT_NE(set, nullptr) << TakeConsole();
        EXPECT_STREQ(set->name, name.c_str());
        c.check(set);
        ExpectConstraintValues(set, pw::ConstraintsValuesOf(desc));
        EXPECT_EQ(TakeConsole(), "");
    }
}

// An unknown type ends the level load with the one fixed message, which does
// not name the type.
TEST_F(PhysPresetFileTest, UnknownConstraintTypeIsADropErrorWithItsFixedText)
{
    // The first group is valid, so the error comes when one constraint has already been accepted.
    pw::Constraints desc;
    desc.groups[0].type = "point";
    desc.groups[1].type = "spring";
    tree.Write("physconstraints/bad", pw::WriteConstraintsFile(desc));
    physdamage::Outcome outcome = physdamage::Load(true, "bad");
    EXPECT_FALSE(outcome.returned);
    // The brackets hold a plain letter s in the expected text; "spring" does not appear in it.
    EXPECT_EQ(outcome.dropMessage, "Unknown constraint type [s]\n");
    // The writer's account predicts the same error for the same description, so the two must
    // change together.
    EXPECT_EQ(pw::ConstraintsValuesOf(desc).error, "Unknown constraint type [s]\n");
    // The dropped load leaves no entry in the file-data table, so a later lookup of the name
    // cannot return a half-filled record.
    EXPECT_EQ(Hunk_FindDataForFile("bad", PHYS_FILE_DATA_CONSTRAINTS), nullptr);
}

// Files the readers refuse, each with its message and then the loader's.
TEST_F(PhysPresetFileTest, RefusedFilesSayWhy)
{
    // With its folder the name runs to 7 + 60 = 67 characters for a preset and 16 + 60 = 76 for
    // constraints. Both are over the limit, and the message shows the first 63 characters of the
    // path.
    const std::string longName(60, 'n');
    // One byte below the size refused. A backslash in front of it makes 8192 bytes after the
    // header, which is too big; set directly after the header word it makes 8191, which loads. The
    // header itself is not counted.
    const std::string text8191(8191, 'a');
    struct Case
    {
        const char *what;
        bool constraints;
        std::string name;
        const char *file;   // null: no file
        std::string bytes;
        // The whole console text, in order: the reader's reason, then the loader's own line. Empty
        // means that the file has to load.
        std::string console;
    };
    // The header is matched as a case-sensitive prefix with no separator required: PHYSIC followed
    // at once by other text loads, and so does a constraints file of the header word alone.
    // PHYSIX, physic and the cut-off PHYSCONS are refused.
    const Case cases[] = {
        {"missing preset", false, "absent", nullptr, "",
         "ERROR: physics preset 'absent' not found\nERROR: Cannot find physics preset 'absent'.\n"},
        {"missing constraints", true, "absent", nullptr, "",
         "ERROR: physics constraints 'absent' not found\nERROR: Cannot find physics constraints 'absent'.\n"},
        {"path too long", false, longName, nullptr, "",
         "ERROR: filename '" + ("physic/" + longName).substr(0, 63) +
             "' too long\nERROR: Cannot find physics preset '" + longName + "'.\n"},
        {"constraints path too long", true, longName, nullptr, "",
         "ERROR: filename '" + ("physconstraints/" + longName).substr(0, 63) +
             "' too long\nERROR: Cannot find physics constraints '" + longName + "'.\n"},
        {"other header word", false, "word", "physic/word", "PHYSIX\\mass\\10",
         "ERROR: file [physic/word] is not a physics preset file\nERROR: Cannot find physics preset 'word'.\n"},
        {"header in lower case", false, "lower", "physic/lower", "physic\\mass\\10",
         "ERROR: file [physic/lower] is not a physics preset file\nERROR: Cannot find physics preset 'lower'.\n"},
        {"shorter than the header", true, "short", "physconstraints/short", "PHYSCONS",
         "ERROR: file [physconstraints/short] is not a physics constraints file\n"
         "ERROR: Cannot find physics constraints 'short'.\n"},
        {"a preset file as constraints", true, "swap", "physconstraints/swap", "PHYSIC\\mass\\10",
         "ERROR: file [physconstraints/swap] is not a physics constraints file\n"
         "ERROR: Cannot find physics constraints 'swap'.\n"},
        {"semicolon", true, "semi", "physconstraints/semi", "PHYSCONSTRAINTS\\c1_type\\point;",
         "ERROR: physics constraints file [physconstraints/semi] is not valid\n"
         "ERROR: Cannot find physics constraints 'semi'.\n"},
        {"double quote", false, "quote", "physic/quote", "PHYSIC\\sndAliasPrefix\\\"wood\"",
         "ERROR: physics preset file [physic/quote] is not valid\nERROR: Cannot find physics preset 'quote'.\n"},
        {"exactly 8192 after the header", false, "big", "physic/big", "PHYSIC\\" + text8191,
         "ERROR: physics preset file [physic/big] is to big\nERROR: Cannot find physics preset 'big'.\n"},
        {"constraints of exactly 8192 after the header", true, "big", "physconstraints/big",
         "PHYSCONSTRAINTS\\" + text8191,
         "ERROR: physics constraints file [physconstraints/big] is to big\n"
         "ERROR: Cannot find physics constraints 'big'.\n"},
        {"8191 after the header loads", false, "fits", "physic/fits", "PHYSIC" + text8191, ""},
        {"a file of the header alone loads", true, "bare", "physconstraints/bare", "PHYSCONSTRAINTS", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.file)
            tree.Write(c.file, c.bytes);
        // Both record types are cast to a plain pointer so that one null check serves either
        // loader.
        const void *record = c.constraints ? (const void *)Phys_LoadConstraints(c.name.c_str(), Hunk_Alloc)
                                           : (const void *)Phys_LoadPreset(c.name.c_str(), Hunk_Alloc);
        EXPECT_EQ(record != nullptr, c.console.empty());
        EXPECT_EQ(TakeConsole(), c.console);
    }
    // An empty name is no file at all.
    EXPECT_EQ(Phys_LoadPresetFile("", Hunk_Alloc), nullptr);
    EXPECT_EQ(Phys_LoadConstraintsFile("", Hunk_Alloc), nullptr);
    // An empty name is refused in silence, whereas a named file that does not exist prints an
    // error.
    EXPECT_EQ(TakeConsole(), "");
}

// Numbers no body can take: each refused with a message naming the file, the
// key and the value as written, or clamped where the record clamps. The ends
// of each range load. Numbers past the float range read as infinite.
TEST_F(PhysPresetFileTest, NumbersNoBodyCanTakeAreRefusedNamingKeyAndValue)
{
    struct Case
    {
        bool constraints;
        // Starts with the backslash that parts the header from the first key. Several constraint
        // cases set a type for group 1 and put the bad number in group 2, 3 or 4: numbers are
        // checked even in a group that has no type.
        const char *text;   // after the header word
        const char *key;    // the key refused, or null when the file loads
        // The text as it stands in the file, up to the next backslash, not the parsed number.
        // "-5e38" is therefore quoted as written though it reads as infinite.
        const char *value;
    };
    // The loading cases sit on the ends of ranges: bounce 1, friction 1e10, a force scale of 100
    // or 0, upward velocity -20000, offset -262144, angles of -360 and 360, timeout 2147483647.
    // Just past them, velocity 20001 and timeout 2147483648 are refused. A minimum angle above the
    // maximum is refused too: with 10 and -10 the maximum is named, with 10 and no maximum given
    // the minimum is. Friction -5 loads when isFrictionInfinity is set, as the value goes unused.
    const Case cases[] = {
        {false, "\\bounce\\1e39", "bounce", "1e39"},
        {false, "\\bounce\\-1e39", "bounce", "-1e39"},
        {false, "\\bounce\\-0.5", "bounce", "-0.5"},
        {false, "\\bounce\\1.5", "bounce", "1.5"},
        {false, "\\friction\\1e39", "friction", "1e39"},
        {false, "\\friction\\-1e39", "friction", "-1e39"},
        {false, "\\friction\\-5", "friction", "-5"},
        {false, "\\friction\\-5e38\\mass\\10", "friction", "-5e38"},
        {false, "\\bulletForceScale\\3.5e38", "bulletForceScale", "3.5e38"},
        {false, "\\bulletForceScale\\1e39", "bulletForceScale", "1e39"},
        {false, "\\explosiveForceScale\\-1e39", "explosiveForceScale", "-1e39"},
        {false, "\\explosiveForceScale\\101", "explosiveForceScale", "101"},
        {false, "\\piecesSpreadFraction\\1e39", "piecesSpreadFraction", "1e39"},
        {false, "\\piecesSpreadFraction\\-0.1", "piecesSpreadFraction", "-0.1"},
        {false, "\\piecesUpwardVelocity\\1e39", "piecesUpwardVelocity", "1e39"},
        {false, "\\piecesUpwardVelocity\\-1e39", "piecesUpwardVelocity", "-1e39"},
        {false, "\\piecesUpwardVelocity\\20001", "piecesUpwardVelocity", "20001"},
        {false, "\\friction\\-5\\isFrictionInfinity\\1", nullptr, nullptr},
        {false, "\\mass\\1e39\\gravityScale\\1e39", nullptr, nullptr},
        {false,
         "\\bounce\\1\\friction\\1e10\\bulletForceScale\\100\\explosiveForceScale\\0"
         "\\piecesSpreadFraction\\1\\piecesUpwardVelocity\\-20000",
         nullptr, nullptr},
        {true, "\\c1_type\\hinge\\c1_offsetX\\1e39", "c1_offsetX", "1e39"},
        {true, "\\c1_type\\hinge\\c2_offsetY\\1e39", "c2_offsetY", "1e39"},
        {true, "\\c1_type\\hinge\\c3_offsetZ\\300000", "c3_offsetZ", "300000"},
        {true, "\\c1_type\\hinge\\c1_damp\\-1e39", "c1_damp", "-1e39"},
        {true, "\\c1_type\\hinge\\c4_damp\\1e39", "c4_damp", "1e39"},
        {true, "\\c1_type\\actuator\\c1_power\\1e39", "c1_power", "1e39"},
        {true, "\\c1_type\\actuator\\c1_power\\-1", "c1_power", "-1"},
        {true, "\\c1_type\\hinge\\c1_min_angle\\-1e39", "c1_min_angle", "-1e39"},
        {true, "\\c1_type\\hinge\\c2_max_angle\\1e39", "c2_max_angle", "1e39"},
        {true, "\\c1_type\\hinge\\c1_min_angle\\-400", "c1_min_angle", "-400"},
        {true, "\\c1_type\\hinge\\c1_timeout\\2147483648", "c1_timeout", "2147483648"},
        {true, "\\c1_type\\hinge\\c2_timeout\\-1", "c2_timeout", "-1"},
        {true, "\\c1_type\\hinge\\c1_min_angle\\10\\c1_max_angle\\-10", "c1_max_angle", "-10"},
        {true, "\\c1_type\\hinge\\c3_min_angle\\10", "c3_min_angle", "10"},
        {true, "\\c1_type\\fake_shake\\c1_shakescalex\\1e39", "c1_shakescalex", "1e39"},
        {true, "\\c1_type\\launch\\c1_spin_scale\\-1e39", "c1_spin_scale", "-1e39"},
        {true, "\\c1_type\\launch\\c1_yaw\\1e39", "c1_yaw", "1e39"},
        {true,
         "\\c1_type\\hinge\\c1_timeout\\2147483647\\c1_min_angle\\-360\\c1_max_angle\\360"
         "\\c1_damp\\1e10\\c1_offsetX\\-262144\\c1_min_health\\-2147483648",
         nullptr, nullptr},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        // Counts up for cases that load and cases that are refused alike, so the number in the
        // name is the case's index in the table. The name lookup after the loop depends on that.
        const std::string name = "v" + std::to_string(n++);
        const std::string folder = c.constraints ? "physconstraints/" : "physic/";
        tree.Write(folder + name, (c.constraints ? "PHYSCONSTRAINTS" : "PHYSIC") + std::string(c.text));
        const void *record = c.constraints ? (const void *)Phys_LoadConstraints(name.c_str(), Hunk_Alloc)
                                           : (const void *)Phys_LoadPreset(name.c_str(), Hunk_Alloc);
        if (!c.key)
        {
            EXPECT_NE(record, nullptr);
            EXPECT_EQ(TakeConsole(), "");
            continue;
        }
        const std::string what = c.constraints ? "physics constraints" : "physics preset";
        EXPECT_EQ(record, nullptr);
        // For the third case, bounce -0.5 in file v2, the first line reads: ERROR: physics preset
        // file [physic/v2] key 'bounce' has a bad value '-0.5'. The loader's line follows it.
        EXPECT_EQ(TakeConsole(), "ERROR: " + what + " file [" + folder + name + "] key '" + c.key +
                                     "' has a bad value '" + c.value + "'\nERROR: Cannot find " + what + " '" +
                                     name + "'.\n");
    }
    // What the clamps and the infinite friction made of the files that loaded.
    auto nameOf = [&](const char *text)
    {
        // Finds the file by the text of its case, so cases can be added or moved without
        // renumbering. The text passed in has to equal the table's entry character for character.
        for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
            if (strcmp(cases[i].text, text) == 0)
                return "v" + std::to_string(i);
        return std::string();
    };
    // The file was loaded in the loop, so this returns the record already held. The negative
    // friction has been replaced by 1e10.
    const PhysPreset *infinite = Phys_LoadPreset(nameOf("\\friction\\-5\\isFrictionInfinity\\1").c_str(), Hunk_Alloc);
    ASSERT_NE(infinite, nullptr);
    EXPECT_EQ(infinite->friction, 1e10f);
    const PhysPreset *clamped = Phys_LoadPreset(nameOf("\\mass\\1e39\\gravityScale\\1e39").c_str(), Hunk_Alloc);
    ASSERT_NE(clamped, nullptr);
    // Both numbers read as infinite and are clamped, not refused: mass to 2000, stored as 2, and
    // gravityScale to 10.
    EXPECT_EQ(clamped->mass, 2.0f);
    EXPECT_EQ(clamped->gravityScale, 10.0f);
}

// A file is read once a level: later loads give the same record even when
// the file changed or went; the next level reads it again.
TEST_F(PhysPresetFileTest, FilesAreReadOnceALevel)
{
    pw::Preset heavy;
    heavy.mass = 1000;
    const PhysPreset *first = LoadPreset("crate", heavy);
    ASSERT_NE(first, nullptr);
    pw::Constraints hinge;
    hinge.groups[0].type = "hinge";
    const PhysConstraints *firstSet = LoadConstraints("lid", hinge);
    ASSERT_NE(firstSet, nullptr);

    pw::Preset light;
    light.mass = 10;
    tree.Write("physic/crate", pw::WritePresetFile(light));
    // This text would end the load with a drop error if it were read. Getting firstSet back below
    // shows that the file is not opened again.
    tree.Write("physconstraints/lid", "PHYSCONSTRAINTS\\c1_type\\unknown");
    EXPECT_EQ(Phys_LoadPreset("crate", Hunk_Alloc), first);
    // The table finds names without regard to case.
    EXPECT_EQ(Phys_LoadPreset("CRATE", Hunk_Alloc), first);
    // Still 1000 / 1000 = 1 from the first file; the rewritten one would give 0.01.
    EXPECT_FLOAT_EQ(first->mass, 1.0f);
    EXPECT_EQ(Phys_LoadConstraints("lid", Hunk_Alloc), firstSet);
    // A lookup without an allocator finds what is there and reads nothing.
    EXPECT_EQ(Phys_LoadConstraints("lid", nullptr), firstSet);
    EXPECT_EQ(Phys_LoadConstraints("other", nullptr), nullptr);
    // The lookup of "other" without an allocator fails quietly, with no message about a missing
    // file.
    EXPECT_EQ(TakeConsole(), "");

    // Ends the life of the records loaded so far; first and firstSet are not used past this point.
    EndLevel();
    const PhysPreset *next = Phys_LoadPreset("crate", Hunk_Alloc);
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->mass, 0.01f);
    // The constraints are read anew as well: the unknown type written earlier now takes effect and
    // drops the load.
    EXPECT_EQ(physdamage::Load(true, "lid").dropMessage, "Unknown constraint type [s]\n");
}

// Seeded damage to both readers: every file loads or is refused with its
// message; none crashes or hangs.
TEST_F(PhysPresetFileTest, DamagedFilesLoadOrAreRefused)
{
    const std::string preset = physdamage::SamplePreset();
    const std::string constraints = physdamage::SampleConstraints();
    // Cases alternate, 150 of each kind. Both tallies have to pass 30 in the end, so damage that
    // spoils every file, or none, fails the test instead of passing without testing much.
    int loaded = 0, refused = 0;
    for (int i = 0; i < 300; ++i)
    {
        const bool isSet = i % 2 == 1;
        // A new generator is made for each case from the fixed seed, the label and the index, so a
        // case does not depend on how many numbers the earlier ones drew.
        testrandom::Random rng = testrandom::Stream(20261228u, isSet ? "constraints file" : "preset file", i);
        const std::string name = "d" + std::to_string(i);
        const std::string bytes = isSet ? physdamage::Damage(rng, constraints, strlen("PHYSCONSTRAINTS"))
                                        : physdamage::Damage(rng, preset, strlen("PHYSIC"));
        tree.Write((isSet ? "physconstraints/" : "physic/") + name, bytes);
        // Drops leftover text so that the check sees only what this load printed.
        TakeConsole();
        // Goes through the helper rather than the loader itself because damage can yield an
        // unknown constraint type, which raises a drop error instead of returning null.
        physdamage::Outcome outcome = physdamage::Load(isSet, name.c_str());
        std::string problem = physdamage::Check(isSet, name, outcome, TakeConsole());
        // Stops at the first bad case and prints its index and bytes, enough to repeat it alone.
        ASSERT_EQ(problem, "") << "case " << i << ": " << bytes;
        (outcome.record ? loaded : refused)++;
    }
    // The damage reaches both outcomes.
    EXPECT_GT(loaded, 30);
    EXPECT_GT(refused, 30);
}
}   // namespace
