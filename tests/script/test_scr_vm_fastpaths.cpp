// The interpreter works many operator steps in line, fused with the opcodes
// around them (a local or constant pushed for an int operator, a worked int
// taken on by the next operator, a result stored into a local, a comparison
// taken with its jump, a field or element read taken by an add). Each of
// those must give what the general evaluator gives. Every binary operator
// meets every pair of operand kinds (false, zero, undefined, strings,
// objects and the rest on each side) in each fused form, and the same
// expressions go through plain(), a builtin that works them with the
// general evaluator alone; the two logs must be the same, errors included.
#include "tests/script/scr_vm_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace
{
using scrvm::g_inst;
using scrvm::g_log;
using scrvm::VmTest;

// An operand kind: the expression that makes it, and the constant that
// names it in code when there is one (a constant takes the interpreter's
// constant paths).
struct Operand
{
    const char *name;
    const char *make;
    const char *literal;   // null: no constant form
};

const Operand kOperands[] = {
    {"false", "(1 > 2)", nullptr},
    {"true", "(1 < 2)", nullptr},
    {"zero", "0", "0"},
    {"seven", "7", "7"},
    {"byte", "200", "200"},
    {"short", "300", "300"},
    {"minus three", "-3", "-3"},
    {"minus one", "-1", "-1"},
    {"int max", "2147483647", "2147483647"},
    {"int min", "(-2147483647 - 1)", nullptr},
    {"half", "0.5", "0.5"},
    {"float zero", "0.0", "0.0"},
    {"undefined", "undefined", "undefined"},
    {"string", "\"s7\"", "\"s7\""},
    {"empty string", "\"\"", "\"\""},
    {"struct", "spawnstruct()", nullptr},
    {"vector", "(1, 2, 3)", nullptr},
};
const int kOperandCount = (int)(sizeof(kOperands) / sizeof(kOperands[0]));

struct Operator
{
    const char *token;
    int opcode;
};

const Operator kOperators[] = {
    {"|", OP_BitOr},  {"^", OP_BitXor},   {"&", OP_BitAnd},         {"==", OP_Equal},
    {"!=", OP_NotEqual}, {"<", OP_Less},  {">", OP_Greater},        {"<=", OP_LessEqual},
    {">=", OP_GreaterEqual}, {"<<", OP_ShiftLeft}, {">>", OP_ShiftRight}, {"+", OP_Add},
    {"-", OP_Subtract}, {"*", OP_Multiply}, {"/", OP_Divide},       {"%", OP_Modulo},
};

// plain(opcode, a, b): a OP b through the general evaluator; after an error
// (counted) the operator's failure result, as the interpreter's recovery
// leaves it. Errors are not reported (no developer mode): the results of
// the failing pairs are compared.
int g_plainErrors;

void AddResult(ScrStackValue left, bool objects);

void Bi_Plain()
{
    const int op = Scr_GetInt(g_inst, 0);
    ScrVm &vm = scr_vm[g_inst];
    ScrStackValue left = vm.argTop[-1], right = vm.argTop[-2];
    if (Scr_IsRefType(left.type))
        Scr_AddRefToValue(g_inst, left.type, left.value);
    if (Scr_IsRefType(right.type))
        Scr_AddRefToValue(g_inst, right.type, right.value);
    ScrVarPub &pub = scr_varPub[g_inst];
    // Errors come back here instead of unwinding, as during a notify.
    const bool wasInNotify = pub.inNotify;
    pub.inNotify = true;
    Scr_EvalBinaryOperator(g_inst, op, &left, &right);
    pub.inNotify = wasInNotify;
    if (pub.errorMessage)
    {
        ++g_plainErrors;
        Scr_ClearErrorMessage(g_inst);
    }
    Scr_ReleaseStackSlot(g_inst, &right);
    AddResult(left, false);
}

// The value as a built-in's result, its reference given up after.
void AddResult(ScrStackValue left, bool objects)
{
    switch (left.type)
    {
    case SCR_TYPE_OBJECT:
        if (!objects)
            goto unexpected;
        Scr_AddObject(g_inst, left.value);
        break;
    case SCR_TYPE_INT: Scr_AddInt(g_inst, (int)left.value); break;
    case SCR_TYPE_FLOAT:
    {
        float f;
        memcpy(&f, &left.value, sizeof(f));
        Scr_AddFloat(g_inst, f);
        break;
    }
    case SCR_TYPE_STRING: Scr_AddConstString(g_inst, (ScrStringId)left.value); break;
    case SCR_TYPE_VECTOR:
    {
        const float *v = reinterpret_cast<const float *>((uintptr_t)left.value);
        Scr_AddVector(g_inst, v[0], v[1], v[2]);
        break;
    }
    case SCR_TYPE_UNDEFINED: Scr_AddUndefined(g_inst); break;
    default:
    unexpected:
        ADD_FAILURE() << "plain() result of type " << left.type;
        Scr_AddUndefined(g_inst);
        break;
    }
    Scr_ReleaseStackSlot(g_inst, &left);
}

// plainfield(object, "name"): the object's field as the variables' own
// look-up finds it, past every cache of the interpreter; undefined for a
// value that is not an object.
void Bi_PlainField()
{
    const ScrStackValue object = scr_vm[g_inst].argTop[0];
    const unsigned name = Scr_GetCanonicalId(Scr_GetString(g_inst, 1), g_inst);
    if (object.type != SCR_TYPE_OBJECT)
    {
        Scr_AddUndefined(g_inst);
        return;
    }
    AddResult(Scr_EvalFieldValue(g_inst, object.value, name), true);
}

// keeper(): a struct whose children take the records just freed.
// takefreerecord(v): a new child of the keeper in a bucket that another
// variable heads, so that it takes the first free record: the one freed
// last. It holds v.
unsigned g_keeper;
int g_taken;

void Bi_Keeper()
{
    g_keeper = Scr_AllocStruct(g_inst);
    g_taken = 0;
    Scr_AddObject(g_inst, g_keeper);
    Scr_ReleaseObject(g_keeper, g_inst);
}

void Bi_TakeFreeRecord()
{
    const unsigned level = scr_varPub[g_inst].levelId;
    const unsigned headed = Scr_ChildBucket(level, Scr_GetCanonicalId("keeper", g_inst));
    // (name + keeper) mod 65,533 + 1 is that bucket: an int-key name, one
    // lap of the hash further for each call.
    unsigned name = (headed - 1 + 2u * VARIABLELIST_CHILD_HASH - g_keeper) % VARIABLELIST_CHILD_HASH;
    name += (2u + (unsigned)g_taken++) * VARIABLELIST_CHILD_HASH;
    ASSERT_EQ(headed, Scr_ChildBucket(g_keeper, name));
    const unsigned record = Scr_GetVariable(g_inst, g_keeper, name);
    Scr_SetVariableValue(g_inst, ScrStackValue{(uint32_t)Scr_GetInt(g_inst, 0), SCR_TYPE_INT}, record);
}

// removefirst(o): the struct's first child removed, as a block's locals go
// (the step for a child alone in its bucket, which the test needs).
void Bi_RemoveFirst()
{
    const unsigned object = scr_vm[g_inst].argTop[0].value;
    const ScrVariable *c = Scr_ChildEntry(g_inst, 0);
    const unsigned record = Scr_ObjectEntry(g_inst, object)->nextSibling;
    EXPECT_TRUE(Scr_EntryStat(&c[record]) == VAR_STAT_HEAD && c[c[record].next].index == record);
    Scr_RemoveFirstChild(g_inst, object);
}

// setfrees(n): the count of freed children that field sites' entries are
// taken at, set to the int n.
void Bi_SetFrees()
{
    scr_fieldCache[g_inst].frees = (uint32_t)Scr_GetInt(g_inst, 0);
}

// freeobjects(): the count of free object entries.
void Bi_FreeObjects()
{
    Scr_AddInt(g_inst, Scr_FreeObjectCount(g_inst));
}

const scrvm::BuiltinEntry kFastPathFunctions[] = {
    {"plain", Bi_Plain},           {"freeobjects", Bi_FreeObjects}, {"plainfield", Bi_PlainField},
    {"setfrees", Bi_SetFrees},     {"keeper", Bi_Keeper},           {"takefreerecord", Bi_TakeFreeRecord},
    {"removefirst", Bi_RemoveFirst},
};

ScrBuiltinFunc FastPathFunctions(const char **name, int *type)
{
    for (const scrvm::BuiltinEntry &e : kFastPathFunctions)
        if (strcmp(*name, e.name) == 0)
            return e.func;
    return scrvm::Functions(name, type);
}

// The forms of one pair: @L and @R are the operands' makers, @l and @r their
// constants, OP the operator and N its opcode. Each line of the fused form
// has the same line of the plain form below it in the table.
struct Form
{
    const char *name;
    const char *fused;
    const char *plain;
    bool needsLeftLiteral;
    bool needsRightLiteral;
};

const Form kForms[] = {
    {"two locals", "print(a OP b);", "print(plain(N, a, b));", false, false},
    {"local and constant", "print(a OP @r);", "print(plain(N, a, @r));", false, true},
    {"constant and local", "print(@l OP b);", "print(plain(N, @l, b));", true, false},
    {"stored into a local", "c = a OP b; print(c); c = a OP @r; print(c);",
     "c = plain(N, a, b); print(c); c = plain(N, a, @r); print(c);", false, true},
    {"stored into the first local", "z = 0; z = a OP b; print(z);", "z = 0; z = plain(N, a, b); print(z);", false,
     false},
    // A local made on its first store is the newest; one made before
    // another is stored through its index.
    {"stored into an older local", "c = 0; y = 0; c = a OP b; print(c, y);",
     "c = 0; y = 0; c = plain(N, a, b); print(c, y);", false, false},
    {"taken with its jump", "if (a OP b) print(\"t\"); else print(\"f\");",
     "if (plain(N, a, b)) print(\"t\"); else print(\"f\");", false, false},
    {"constant taken with its jump", "if (a OP @r) print(\"t\"); else print(\"f\");",
     "if (plain(N, a, @r)) print(\"t\"); else print(\"f\");", false, true},
    {"worked on by the next operator", "print((a OP b) + b, (a OP b) - b, (a OP b) * b, (a OP @r) * 3);",
     "print(plain(113, plain(N, a, b), b), plain(114, plain(N, a, b), b), plain(115, plain(N, a, b), b), "
     "plain(115, plain(N, a, @r), 3));",
     false, true},
    {"operand worked first", "print(a OP (b + 1), a OP (b * 2));",
     "print(plain(N, a, plain(113, b, 1)), plain(N, a, plain(115, b, 2)));", false, false},
    // A loop's test taken by its jump back from the second turn on: over
    // a local or a constant, with the counter counting or not.
    {"a loop's test",
     "n = 0; x = a; while (x OP b) { n++; if (n > 2) break; } print(n);\n"
     "n = 0; for (x = a; x OP b; x++) { n++; if (n > 2) break; } print(n, x);",
     "n = 0; x = a; while (plain(N, x, b)) { n++; if (n > 2) break; } print(n);\n"
     "n = 0; for (x = a; plain(N, x, b); x++) { n++; if (n > 2) break; } print(n, x);",
     false, false},
    {"a loop's test with a constant",
     "n = 0; x = a; while (x OP @r) { n++; if (n > 2) break; } print(n);\n"
     "n = 0; for (x = a; x OP @r; x--) { n++; if (n > 2) break; } print(n, x);",
     "n = 0; x = a; while (plain(N, x, @r)) { n++; if (n > 2) break; } print(n);\n"
     "n = 0; for (x = a; plain(N, x, @r); x--) { n++; if (n > 2) break; } print(n, x);",
     false, true},
    // Straight-line statements of three and four operands, each operator
    // inside and last, over locals and constants.
    {"a statement of three operands",
     "c = a OP b OP a; print(c); c = (a OP @r) + b; print(c); c = (a - 1) OP b; print(c); "
     "c = (b % 7) OP a; print(c); c = (a * 3) OP @r; print(c);",
     "c = plain(N, plain(N, a, b), a); print(c); c = plain(113, plain(N, a, @r), b); print(c); "
     "c = plain(N, plain(114, a, 1), b); print(c); c = plain(N, plain(117, b, 7), a); print(c); "
     "c = plain(N, plain(115, a, 3), @r); print(c);",
     false, true},
    {"a statement of four operands",
     "c = (a OP b) + (b % 7); print(c); c = (a + b) OP (a * @r); print(c); c = (a - 3) - (b OP @r); print(c); "
     "c = (a OP b) OP (b OP a); print(c); y = 2; c = (y * y) OP (y - b); print(c);",
     "c = plain(113, plain(N, a, b), plain(117, b, 7)); print(c); "
     "c = plain(N, plain(113, a, b), plain(115, a, @r)); print(c); "
     "c = plain(114, plain(114, a, 3), plain(N, b, @r)); print(c); "
     "c = plain(N, plain(N, a, b), plain(N, b, a)); print(c); y = 2; c = plain(N, plain(115, y, y), plain(114, y, b)); "
     "print(c);",
     false, true},
    // A loop of straight-line int statements, run in registers from its
    // second turn while every local it names holds an int: the operator
    // alone, inside a sum carried from turn to turn, and between two
    // intermediate values.
    {"in a loop of straight-line statements",
     "c = 0; d = 0; e = 0; for (x = 0; x < 3; x++) { c = a OP b; d = d + (a OP @r) - x; e = (x + a) OP (b OP x); }\n"
     "print(c, d, e, x);",
     "c = 0; d = 0; e = 0; for (x = 0; x < 3; x++) { c = plain(N, a, b); d = plain(114, plain(113, d, plain(N, a, @r)), x); "
     "e = plain(N, plain(113, x, a), plain(N, b, x)); }\nprint(c, d, e, x);",
     false, true},
    {"field and element reads", "level.f = a; e[0] = a; print(level.f OP b, e[k] OP b, b OP level.f, b OP e[k]);",
     "level.f = a; e[0] = a; print(plain(N, level.f, b), plain(N, e[k], b), plain(N, b, level.f), "
     "plain(N, b, e[k]));",
     false, false},
};

std::string Expand(const char *pattern, const Operator &op, const Operand &l, const Operand &r)
{
    std::string out;
    for (const char *p = pattern; *p; ++p)
    {
        if (p[0] == '@' && (p[1] == 'L' || p[1] == 'R' || p[1] == 'l' || p[1] == 'r'))
        {
            const Operand &o = p[1] == 'L' || p[1] == 'l' ? l : r;
            out += p[1] == 'L' || p[1] == 'R' ? o.make : o.literal;
            ++p;
        }
        else if (p[0] == 'O' && p[1] == 'P')
        {
            out += op.token;
            ++p;
        }
        else if (p[0] == 'N' && (p[1] == ',' || p[1] == ')'))
            out += std::to_string(op.opcode);
        else
            out += *p;
    }
    return out;
}

// One function per side with a pair's lines, under a line that names it.
std::string SideScript(const Operator &op, const Operand &l, const Operand &r, const char *side, bool fused)
{
    std::string s = std::string(side) + "() { e = []; k = 0; print(\"" + l.name + " " + op.token + " " + r.name +
                    "\");\n";
    s += Expand("a = @L; b = @R;\n", op, l, r);
    for (const Form &f : kForms)
    {
        if ((f.needsLeftLiteral && !l.literal) || (f.needsRightLiteral && !r.literal))
            continue;
        s += Expand(fused ? f.fused : f.plain, op, l, r) + "\n";
    }
    return s + "}\n";
}

class FastPathTest : public VmTest, public ::testing::WithParamInterface<Operator>
{
};

// One level per pair of operands.
TEST_P(FastPathTest, FusedFormsGiveWhatTheGeneralEvaluatorGives)
{
    const Operator &op = GetParam();
    functionLookup = FastPathFunctions;
    g_plainErrors = 0;
    for (const Operand &l : kOperands)
        for (const Operand &r : kOperands)
        {
            if (levelUp)
                EndLevel();
            ASSERT_TRUE(Load(SideScript(op, l, r, "fusedside", true) + SideScript(op, l, r, "generalside", false),
                             {"fusedside", "generalside"}));
            if (getenv("FASTPATH_TRACE"))
                fprintf(stderr, "%s %s %s\n", l.name, op.token, r.name);
            g_log.clear();
            Run("fusedside");
            const std::string fused = g_log;
            g_log.clear();
            Run("generalside");
            EXPECT_EQ(g_log, fused) << l.name << " " << op.token << " " << r.name << " (general, then fused)";
        }
    // The table reaches the errors as well as the results.
    EXPECT_LT(0, g_plainErrors);
}

std::string OperatorName(const ::testing::TestParamInfo<Operator> &info)
{
    return "op" + std::to_string(info.param.opcode);
}

INSTANTIATE_TEST_SUITE_P(Operators, FastPathTest, ::testing::ValuesIn(kOperators), OperatorName);

// Counters count in place when they hold an int; anything else goes the
// general way and must end as it would.
TEST_F(VmTest, CountersOfEveryKind)
{
    ASSERT_TRUE(Load("main() { for (n = 0; n < 3; n++) { } print(n);\n"
                     "a = 2147483647; a++; b = -2147483647 - 1; b--; c = 0.5; c++; d = 1.5; d--;\n"
                     "print(a, b, c, d);\n"
                     "u = undefined; u++; print(u); s = \"s\"; s++; print(s); o = spawnstruct(); o++; print(o.size);\n"
                     "f = (1 > 2); f++; t = (1 < 2); t--; print(f, t);\n"
                     "level.k = 0.25; level.k++; level.j = 7; level.j--; print(level.k, level.j);\n"
                     "for (i = 3; i > 0; i--) print(i); }\n",
                     {"main"}, true));
    Run("main");
    EXPECT_EQ("3\nERR ++ must be applied to an int (applied to float)\n"
              "ERR -- must be applied to an int (applied to float)\n-2147483648 2147483647 0.5 1.5\n"
              "ERR ++ must be applied to an int (applied to undefined)\nundefined\n"
              "ERR ++ must be applied to an int (applied to string)\ns\n"
              "ERR ++ must be applied to an int (applied to struct)\n1\n1 0\n"
              "ERR ++ must be applied to an int (applied to float)\n0.25 6\n3\n2\n1\n",
              scrvm::Summarize(g_log));
}

// An element of a local container read in line (c[key]) must give what
// the general read of the same container through a field gives
// (level.c[key]), for every container and key kind: arrays, a struct, a
// string, non-objects; int keys in and out of the key range, missing
// elements, string, float and undefined keys. Each read is also taken by
// an add, and the element's own object read on.
TEST_F(VmTest, LocalElementReadsGiveWhatTheGeneralReadGives)
{
    const char *const containers[] = {
        "e", "spawnstruct()", "\"abc\"", "undefined", "5", "0.5", "(1, 2, 3)", "[]",
    };
    const char *const keys[] = {
        "0", "1", "-1", "2", "\"k\"", "0.5", "undefined", "8388607", "8388608", "-8298499", "(1 > 2)",
    };
    for (const char *container : containers)
    {
        std::string fused, general;
        for (const char *key : keys)
        {
            fused += std::string("k = ") + key + "; print(c[k]); print(c[k] + 1); print(c[" + key + "]);\n";
            general += std::string("k = ") + key + "; print(level.c[k]); print(level.c[k] + 1); print(level.c[" +
                       key + "]);\n";
        }
        const std::string make = std::string("e = []; e[0] = 7; e[1] = \"s\"; e[-1] = spawnstruct(); "
                                             "e[-1].v = 3; e[\"k\"] = 0.25; e[8388607] = 9;\n c = ") +
                                 container + "; level.c = c;\n";
        if (levelUp)
            EndLevel();
        // Developer mode reports the errors, which the general read raises
        // for the keys and containers that the in-line read must leave to it.
        ASSERT_TRUE(Load("fusedside() {\n" + make + fused + "print(c[-1].v); }\ngeneralside() {\n" + make + general +
                             "print(level.c[-1].v); }\n",
                         {"fusedside", "generalside"}, true));
        g_log.clear();
        Run("fusedside");
        const std::string fusedLog = scrvm::Summarize(g_log);
        g_log.clear();
        Run("generalside");
        EXPECT_EQ(scrvm::Summarize(g_log), fusedLog) << "container " << container << " (general, then fused)";
    }
}

// A level field's object selected for a field read (level.s.y) keeps what
// the plain selection through a local gives, when the same object is
// selected again, another one is, the field stops being an object, or its
// object goes while the selection still holds it; every object comes back
// at the level's end.
TEST_F(VmTest, LevelFieldObjectsSelectedAgainGiveWhatAPlainSelectionGives)
{
    const char *const steps[] = {
        "level.s = spawnstruct(); level.s.y = 1;",
        "level.s.y = level.s.y + 1;",
        "level.t = level.s; level.s = spawnstruct(); level.s.y = 10;",
        "level.s = level.t;",
        "level.s = undefined;",
        "level.s = []; level.s[0] = 4;",
        "level.s = \"str\";",
        "level.s = 7;",
        "level.t = undefined; level.s = spawnstruct(); level.s.y = 20;",
    };
    std::string fused, plain;
    for (const char *step : steps)
    {
        fused += std::string(step) + " print(level.s.y, level.s.y, level.s.size);\n";
        plain += std::string(step) + " o = level.s; p = level.s; print(o.y, p.y, o.size);\n";
    }
    functionLookup = FastPathFunctions;
    // Selecting another object gives the one selected before up: of the two
    // structs made in a new level, only the newest is left.
    const char *const handover = "n = freeobjects(); level.s = spawnstruct(); level.s.y = 1; print(level.s.y);\n"
                                 "level.s = spawnstruct(); level.s.y = 2; print(level.s.y); print(n - freeobjects());\n";
    ASSERT_TRUE(Load("fusedside() {\n" + fused + "}\nplainside() {\n" + plain + "}\nhandover() {\n" + handover +
                         "}\n",
                     {"fusedside", "plainside", "handover"}, true));
    Run("handover");
    EXPECT_EQ("1\n2\n1\n", g_log);
    g_log.clear();
    Run("fusedside");
    const std::string fusedLog = scrvm::Summarize(g_log);
    g_log.clear();
    Run("plainside");
    EXPECT_EQ(scrvm::Summarize(g_log), fusedLog);
    EXPECT_NE(std::string::npos, fusedLog.find("1 1 1\n2 2 1\n10 10 1\n2 2 1\n")) << fusedLog;
}

// Field reads and writes remember per code site the variable they found
// (level.x read and stored, level.s.y, o.y): the same sites, run after each
// step that adds, removes or moves a field, frees an object whose id comes
// back for another, or gives a site another object, must read what the
// variables' own look-up reads, for values of every kind. The count the
// entries are taken at comes round too.
TEST_F(VmTest, FieldSitesReadWhatTheVariablesHold)
{
    const char *const steps[] = {
        "level.x = 1; level.s = spawnstruct(); level.s.y = 2; o = level.s;",
        "level.x = undefined;",
        "level.x = 3; level.x = level.x + 1;",
        // The record of s.y freed, and taken by another struct's y.
        "level.s.y = undefined; t = spawnstruct(); t.y = \"t\";",
        "level.s.y = 0;",
        "o = t;",
        // The struct freed with its fields; the next one takes its id and a
        // field of another name takes y's record first.
        "level.s = undefined; o = undefined; u = spawnstruct(); u.z = 0.5; u.y = 6; level.s = u; o = u;",
        "level.s = t; t.y = undefined; t.w = 7; o = spawnstruct();",
        "level.x = spawnstruct(); level.x.y = 8; t.y = (1 > 2);",
        "level.x = \"\"; level.s = spawnstruct(); level.s.y = undefined; o = level.s; o.y = [];",
        // The count comes round to 0 after an entry was taken at its last
        // value, and the entry's record goes to another variable: that
        // entry must not come back with the count.
        "level.keeper = keeper(); setfrees(-1); show(o); level.s.y = undefined; setfrees(-1); "
        "takefreerecord(44);",
        "level.s.y = 9;",
    };
    std::string body;
    for (const char *step : steps)
        body += std::string(step) + " show(o); plainshow(o);\n";
    functionLookup = FastPathFunctions;
    ASSERT_TRUE(Load("main() {\n" + body + "}\n"
                     "show(o) { level.x = level.x; print(level.x, level.s.y, o.y); }\n"
                     "plainshow(o) { print(plainfield(level, \"x\"), plainfield(plainfield(level, \"s\"), \"y\"), "
                     "plainfield(o, \"y\")); }\n",
                     {"main"}, true));
    Run("main");
    // Each step's two lines are the same; the count set round is a show of
    // its own before its step's pair.
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = g_log.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(g_log.substr(at, end - at));
    ASSERT_EQ(sizeof(steps) / sizeof(steps[0]) * 2 + 1, lines.size()) << g_log;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (i == 20)
            continue;   // the extra show
        EXPECT_EQ(lines[i], lines[i + 1]) << "step " << i / 2 << "\n" << g_log;
        ++i;
    }
    std::string shown;
    for (size_t i = 0; i < 16; i += 2)
        shown += lines[i] + "\n";
    EXPECT_EQ("1 2 2\nundefined 2 2\n4 2 2\n4 undefined undefined\n4 0 0\n4 0 t\n4 6 6\n"
              "4 undefined undefined\n",
              shown);
}

// A field site's variable freed and its record taken at once by a variable
// of another object: the site must not read that one, whether the field was
// removed or its object freed (and the object's id taken by a new one).
TEST_F(VmTest, FieldSitesForgetRecordsTakenByOtherVariables)
{
    functionLookup = FastPathFunctions;
    ASSERT_TRUE(Load("main() { level.keeper = keeper(); level.s = spawnstruct(); level.s.y = 1; o = level.s; show(o);\n"
                     "  level.s.y = undefined; takefreerecord(42); show(o); plainshow(o);\n"
                     "  level.s.y = 2; show(o); plainshow(o);\n"
                     "  level.s = undefined; o = undefined; takefreerecord(43); level.s = spawnstruct(); o = level.s;\n"
                     "  show(o); plainshow(o); }\n"
                     "show(o) { print(level.s.y, o.y); }\n"
                     "plainshow(o) { print(plainfield(plainfield(level, \"s\"), \"y\"), plainfield(o, \"y\")); }\n",
                     {"main"}, true));
    Run("main");
    EXPECT_EQ("1 1\nundefined undefined\nundefined undefined\n2 2\n2 2\nundefined undefined\nundefined undefined\n",
              g_log);
}

// Within one function nothing need be freed between two runs of a site: one
// site meets two objects in turn, and another misses a field that is added
// before its next run.
TEST_F(VmTest, FieldSitesWithinOneFunctionReadWhatTheVariablesHold)
{
    functionLookup = FastPathFunctions;
    ASSERT_TRUE(Load("main() { a = spawnstruct(); a.y = 1; b = spawnstruct(); b.y = \"b\"; level.s = a;\n"
                     "  for (i = 0; i < 6; i++) { if (i % 2) p = b; else p = a; if (i == 2) a.z = 5;\n"
                     "    print(p.y, p.z, level.s.z);\n"
                     "    print(plainfield(p, \"y\"), plainfield(p, \"z\"), plainfield(level.s, \"z\")); } }\n",
                     {"main"}, true));
    Run("main");
    EXPECT_EQ("1 undefined undefined\n1 undefined undefined\nb undefined undefined\nb undefined undefined\n"
              "1 5 5\n1 5 5\nb undefined 5\nb undefined 5\n1 5 5\n1 5 5\nb undefined 5\nb undefined 5\n",
              g_log);
    // A field alone in its bucket removed in one step, and its record taken
    // by another variable before the site runs again.
    EndLevel();
    g_log.clear();
    ASSERT_TRUE(Load("main() { level.keeper = keeper(); a = spawnstruct(); a.y = 1;\n"
                     "  for (i = 0; i < 2; i++) { print(a.y, plainfield(a, \"y\"));\n"
                     "    if (!i) { removefirst(a); takefreerecord(45); } } }\n",
                     {"main"}, true));
    Run("main");
    EXPECT_EQ("1 1\nundefined undefined\n", g_log);
}

// An int worked in line and stored into a local at once, over a local of
// every kind (whose old value may hold a reference), ends as the general
// evaluator's result stored the plain way.
TEST_F(VmTest, IntResultsStoredOverLocalsOfEveryKind)
{
    const char *const olds[] = {"3", "undefined", "\"s\"", "0.5", "spawnstruct()", "[]", "(1, 2, 3)", "(1 > 2)"};
    std::string fused, plain;
    for (const char *old : olds)
    {
        fused += std::string("c = ") + old + "; z = " + old + "; c = i % 5 * 3; z = i % 5; print(c, z);\n";
        plain += std::string("c = ") + old + "; z = " + old +
                 "; c = plain(115, plain(117, i, 5), 3); z = plain(117, i, 5); print(c, z);\n";
    }
    functionLookup = FastPathFunctions;
    ASSERT_TRUE(Load("fusedside() { z = 0; i = 7;\n" + fused + "}\nplainside() { z = 0; i = 7;\n" + plain + "}\n",
                     {"fusedside", "plainside"}));
    Run("fusedside");
    const std::string fusedLog = g_log;
    g_log.clear();
    Run("plainside");
    EXPECT_EQ(g_log, fusedLog);
    EXPECT_EQ(8u * 4, fusedLog.size()) << fusedLog;
}

// The loop keeps the local-variable stack's top in a register: every step
// that moves that stack (a block's locals removed, parameters taken in line
// or the general way, an in-line or general return, a thread call, a wait
// and its resumption, a runtime error's recovery) must leave each local
// addressed as before: the functions read their locals after each step.
TEST_F(VmTest, LocalsStayAddressedAcrossEveryMoveOfTheirStack)
{
    ASSERT_TRUE(Load("main() { a = 1; b = \"s\"; o = spawnstruct(); o.v = 9;\n"
                     "  if (a) { c = a + 2; d = c * 2; print(c, d); } print(a, b, o.v);\n"
                     "  for (i = 0; i < 3; i++) { if (i == 1) { e = i * 10; print(e); } print(a + i, b); }\n"
                     "  r = add3(a, 2, 3); print(a, b, r);\n"
                     "  r = add3(a, 2, o.v); print(a, b, r);\n"
                     "  r = twoparams(a); print(a, b, r);\n"
                     "  t = thread early(a); print(a, b, t);\n"
                     "  t = thread late(b); print(a, b, t);\n"
                     "  r = undefined + a; print(a, b, o.v, r);\n"
                     "  r = deep(3); print(a, b, r);\n"
                     "  wait 0.05; print(a, b, o.v, i, r); }\n"
                     "add3(x, y, z) { w = x + y; if (w) { q = w; w = q; } return w + z; }\n"
                     "twoparams(x, y) { return x; }\n"
                     "early(p) { q = p + 5; return q; }\n"
                     "late(p) { wait 0.05; print(p); }\n"
                     "deep(n) { m = n; if (m) { k = deep(m - 1); return m + k; } return m; }\n",
                     {"main"}));
    Run("main");
    Frames(2);
    EXPECT_EQ("3 6\n1 s 9\n1 s\n10\n2 s\n3 s\n1 s 6\n1 s 12\n1 s 1\n1 s 6\n1 s undefined\n"
              "1 s 9 undefined\n1 s 6\n-- frame 0\n-- frame 1\n1 s 9 3 6\ns\n",
              scrvm::Summarize(g_log));
}
} // namespace

namespace
{
// The loop-test script of LoopTestsFollowWhatTheirLocalsHold, with its
// comparisons written as operators (fused) or through plain().
std::string LoopScript(const char *side, bool fused)
{
    const char *const lt = fused ? "(A < B)" : "plain(107, A, B)";
    const char *const gt = fused ? "(A > B)" : "plain(108, A, B)";
    const char *const le = fused ? "(A <= B)" : "plain(109, A, B)";
    std::string text = std::string(side) + "() {\n"
                       "  print(count(0, 5), count(5, 0), count(-3, 3), count(0, 0.5), count(undefined, 2), down(4));\n"
                       "  n = 0; m = 10; for (i = 0; LT(i, m); i++) { n++; if (i == 3) m = \"x\"; if (n > 20) break; }\n"
                       "  print(n, i);\n"
                       "  n = 0; for (i = 0; LT(i, 6); i++) { n++; if (i == 2) i = 2.5; if (n > 20) break; } print(n, i);\n"
                       "  n = 0; for (i = 0; LT(i, 3); i++) { for (j = 5; GT(j, i); j--) { n += j; if (n > 99) break; }\n"
                       "    if (n > 99) break; } print(n, i);\n"
                       "  n = 0; for (i = 2147483645; GT(i, 0); i++) { n++; if (n > 5) break; } print(n, i);\n"
                       "  n = 0; c = 0; for (i = -2; LE(i, 2); i++) { q = i * 2; n += q; c++; if (c > 9) break; } print(n, i); }\n"
                       "count(p, q) { n = 0; for (i = p; LT(i, q); i++) { n++; if (n > 9) break; } return n; }\n"
                       "down(p) { n = 0; while (GT(p, 0)) { p--; n++; if (n > 9) break; } return n; }\n";
    for (const auto &m : {std::make_pair("LT(", lt), std::make_pair("GT(", gt), std::make_pair("LE(", le)})
        for (size_t at; (at = text.find(m.first)) != std::string::npos;)
        {
            const size_t comma = text.find(", ", at), close = text.find(')', comma);
            std::string form = m.second;
            form.replace(form.find('A'), 1, text.substr(at + 3, comma - at - 3));
            form.replace(form.find('B'), 1, text.substr(comma + 2, close - comma - 2));
            text.replace(at, close + 1 - at, form);
        }
    return text;
}
} // namespace

// A loop's test read at its jump back's target (taken there at once while
// both sides hold ints) follows what the loop's locals hold at each turn:
// a bound or a counter that stops being an int within the body, a
// parameter as counter or bound, nested loops whose jump backs meet two
// tests in turn, a counter that overflows, the same test reached from two
// calls. Every loop is bounded, so that a wrong exit fails the test rather
// than hanging it.
TEST_F(VmTest, LoopTestsFollowWhatTheirLocalsHold)
{
    functionLookup = FastPathFunctions;
    ASSERT_TRUE(Load(LoopScript("fusedside", true), {"fusedside"}));
    Run("fusedside");
    const std::string fusedLog = g_log;
    EndLevel();
    g_log.clear();
    ASSERT_TRUE(Load(LoopScript("plainside", false), {"plainside"}));
    Run("plainside");
    EXPECT_EQ(g_log, fusedLog);
    EXPECT_EQ("5 0 6 1 10 4\n21 20\n21 2.5\n41 3\n3 -2147483648\n0 3\n", fusedLog);
}

// Straight-line int statements in a loop follow what their operands hold at
// each turn: an operand that becomes a float and then an int again, a sum
// that becomes a float and then an int again, a stored-into local that held
// a string, a quotient (a float) stored over an int, a divisor counting
// down.
TEST_F(VmTest, StatementsFollowWhatTheirOperandsHold)
{
    functionLookup = FastPathFunctions;
    const char *const fused =
        "fusedside() { s = 0; k = 3; t = \"x\"; d = 4;\n"
        "  for (i = 0; i < 8; i++) { t = i % 100 * k; s = s + t - i % 7; q = s / d; r = (s + i) % d;\n"
        "    print(s, t, q, r); if (i == 2) k = 0.5; if (i == 4) k = -2; if (i == 5) s = 100; d--; if (!d) d = 9; } }\n";
    const char *const plain =
        "plainside() { s = 0; k = 3; t = \"x\"; d = 4;\n"
        "  for (i = 0; i < 8; i++) { t = plain(115, plain(117, i, 100), k); "
        "s = plain(114, plain(113, s, t), plain(117, i, 7)); q = plain(116, s, d); r = plain(117, plain(113, s, i), d);\n"
        "    print(s, t, q, r); if (i == 2) k = 0.5; if (i == 4) k = -2; if (i == 5) s = 100; d--; if (!d) d = 9; } }\n";
    ASSERT_TRUE(Load(fused, {"fusedside"}));
    Run("fusedside");
    const std::string fusedLog = g_log;
    EndLevel();
    g_log.clear();
    ASSERT_TRUE(Load(plain, {"plainside"}));
    Run("plainside");
    EXPECT_EQ(g_log, fusedLog);
    EXPECT_EQ("0 0 0 0\n2 3 0.666667 0\n6 6 3 0\n4.5 1.5 4.5 undefined\n2.5 2 0.277778 undefined\n"
              "-12.5 -10 -1.5625 undefined\n82 -12 11.7143 4\n68 -14 11.3333 3\n",
              fusedLog);
}

namespace
{
class LoopBlockTest : public VmTest
{
  protected:
    // Runs the two sides in one level each and gives both logs
    // (summarized, errors included).
    std::pair<std::string, std::string> RunSides(const std::string &fused, const std::string &plain, bool developer)
    {
        std::pair<std::string, std::string> logs;
        functionLookup = FastPathFunctions;
        for (int side = 0; side < 2; ++side)
        {
            if (levelUp)
                EndLevel();
            g_log.clear();
            EXPECT_TRUE(Load(side ? plain : fused, {"main"}, developer));
            Run("main");
            (side ? logs.second : logs.first) = scrvm::Summarize(g_log);
        }
        return logs;
    }
};
} // namespace

// A loop's test worked in registers with its jump out: each comparison
// over bounds on either side of the int range and over counters that wrap,
// a bound or counter that is not an int (the plain opcodes run the loop),
// a test that is a lone local or an operator's value. The plain side's test
// goes through the general evaluator.
TEST_F(LoopBlockTest, LoopTestsGiveWhatTheGeneralEvaluatorGives)
{
    struct Case
    {
        const char *setup, *fused, *plain, *body;
    };
    const Case cases[] = {
        {"x = 0;", "x < 3", "plain(107, x, 3)", "x += 1;"},
        {"x = 2147483645;", "x <= 2147483646", "plain(109, x, 2147483646)", "x++;"},
        {"x = 2147483647;", "x > 0", "plain(108, x, 0)", "x++;"},
        {"lo = -2147483647 - 1; x = lo + 2; m = lo + 1;", "x >= m", "plain(110, x, m)", "x--;"},
        {"x = 0;", "x != 5", "plain(106, x, 5)", "x = x + 1;"},
        {"x = 0;", "x == 0", "plain(105, x, 0)", "x = x + 1;"},
        {"x = 3; m = -3;", "x > m", "plain(108, x, m)", "x = x - 2;"},
        {"x = 0; m = 2.5;", "x < m", "plain(107, x, m)", "x++;"},
        {"x = 0.5;", "x < 3", "plain(107, x, 3)", "x = x + 1;"},
        {"x = 0; m = \"c\";", "x < 3", "plain(107, x, 3)", "x++; m = x;"},
        {"x = 3;", "x", "plain(106, x, 0)", "x--;"},
        {"x = 1;", "x & 3", "plain(104, x, 3)", "x++;"},
        {"x = -7;", "x % 4", "plain(117, x, 4)", "x = x + 3;"},
        {"x = 5; y = 0;", "x - y > 1", "plain(108, plain(114, x, y), 1)", "y = y + 1; x = x * 1;"},
    };
    std::string fused = "main() {\n", plain = "main() {\n";
    for (const Case &c : cases)
    {
        fused += std::string(c.setup) + " n = 0; for (; " + c.fused + "; ) { " + c.body + " n++; } print(n, x);\n";
        plain += std::string(c.setup) + " n = 0; for (; " + c.plain + "; ) { " + c.body + " n++; } print(n, x);\n";
    }
    const auto logs = RunSides(fused + "}\n", plain + "}\n", false);
    EXPECT_EQ(logs.second, logs.first);
    EXPECT_EQ("3 3\n2 2147483647\n1 -2147483648\n2 -2147483648\n5 5\n1 1\n3 -3\n3 3\n3 3.5\n3 3\n3 0\n3 4\n"
              "1 -4\n4 5\n",
              logs.first);
}

// Loops run in registers follow what their locals hold when each run of
// the loop begins: a parameter that is an int in one call and a float, a
// string, a struct or undefined in the next, a counter that is a held
// parameter (placed by the plain opcodes first), a counter that wraps,
// nested loops of which only the inner one is of the form, loops left by
// a break and by a return.
TEST_F(LoopBlockTest, LoopsFollowWhatTheirLocalsHold)
{
    const char *const body =
        "main() {\n"
        "  print(sum(2, 0), sum(0.5, 0), sum(\"s\", 1), sum(3, 0), sum(undefined, 3), sum(spawnstruct(), 2), sum(-1, 0));\n"
        "  print(down(5), down(0), down(-2), down(3));\n"
        "  n = 0; for (i = 2147483640; i > 0; i++) n = n + 1; print(n, i);\n"
        "  s = 0; t = 0; j = 0; for (i = 0; i < 4; i++) { for (j = 0; j < i; j++) s = s + j * i; t = t * 3 + s; } print(s, t, i, j);\n"
        "  s = 1; j = 0; for (k = 0; k < 10; k++) { for (j = 0; j < 3; j++) s = s * 2 + j; if (s > 100) break; } print(s, k, j);\n"
        "  print(early(4), early(0)); }\n"
        "sum(k, lo) { s = 0; for (i = lo; i < 4; i++) s = SUM; return s; }\n"
        "down(p) { n = 0; while (p > 0) { p--; n = STEP; } return n + p; }\n"
        "early(m) { s = 0; j = 0; for (;;) { for (j = 0; j < m; j++) s = s + j; return s + j; } }\n";
    std::string fused = body, plain = body;
    const auto put = [](std::string &text, const char *what, const char *with) {
        text.replace(text.find(what), strlen(what), with);
    };
    put(fused, "SUM", "s + i * k");
    put(plain, "SUM", "plain(113, s, plain(115, i, k))");
    put(fused, "STEP", "n + 2");
    put(plain, "STEP", "plain(113, n, 2)");
    const auto logs = RunSides(fused, plain, false);
    EXPECT_EQ(logs.second, logs.first);
    EXPECT_EQ("12 3 undefined 18 undefined undefined -6\n10 0 -2 6\n8 -2147483648\n11 17 4 3\n804 2 3\n10 0\n", logs.first);
}

// A zero divisor met by a loop run in registers is the plain opcode's
// error, with its message and position, and the loop goes on from there
// as the plain opcodes take it on.
TEST_F(LoopBlockTest, ErrorsInsideALoopAreThePlainOpcodes)
{
    const std::string line1 =
        "main() { s = 0; d = 2; for (i = 0; i < 5; i++) { d = d - 1; s = s + i % d; } print(s, d, i);";
    const std::string line2 = "  s = 0; for (i = 0; i < 3; i++) s = s * 10 + i % 0; print(s, i); }";
    ASSERT_TRUE(Load(line1 + "\n" + line2 + "\n", {"main"}, true));
    Run("main");
    const auto report = [&](int line, const std::string &text, size_t caret) {
        return "\n******* script runtime error *******\ndivide by 0: (file 'maps/test', line " + std::to_string(line) +
               ")\n" + text + "\n" + std::string(caret, ' ') + "*\nstarted from:\n(file 'maps/test', line 1)\n" +
               line1 + "\n*\n************************************\n";
    };
    const std::string second = report(2, line2, 48);
    EXPECT_EQ(report(1, line1, 70) + "2 -3 5\n" + second + second + second + "0 3\n", g_log);
}

namespace
{
unsigned g_clockReads;
unsigned CountingClock()
{
    ++g_clockReads;
    return scrvm::g_clock;
}
} // namespace

// The loop guard reads the clock as often for a loop run in registers as
// the plain jump back does.
TEST_F(LoopBlockTest, LoopGuardReadsTheClockAsOften)
{
    ASSERT_TRUE(Load("main() { s = 0; for (i = 0; i < 1000; i++) s = s + i % 7; print(s);\n"
                     "  for (i = 0; i < 100; i++) { for (j = 0; j < 30; j++) s = s - j; } print(s); }\n",
                     {"main"}));
    g_clockReads = 0;
    Scr_SetLoopClock(CountingClock);
    Run("main");
    EXPECT_EQ("2997\n-40503\n", g_log);
    // One at the thread's start and one for each 64 jump backs, the first
    // one's included.
    EXPECT_EQ(66u, g_clockReads);
}

namespace
{
unsigned MovingClock()
{
    return scrvm::g_clock += 100;
}
} // namespace

// A guard that only warns (while the level starts) lets a loop run in
// registers go on from its jump back, at each warning, to its end.
TEST_F(LoopBlockTest, LoopGoesOnAfterTheGuardWarns)
{
    ASSERT_TRUE(Load("main() { s = 0; for (i = 0; i < 2000; i++) s = s + i % 5; print(s, i); }\n", {"main"}));
    Scr_SetLoopClock(MovingClock);
    scr_varPub[g_inst].levelStart = true;
    Run("main");
    scr_varPub[g_inst].levelStart = false;
    EXPECT_EQ("script runtime warning: potential infinite loop in script.\n@ 31\n4000 2000\n", g_log);
}

namespace
{
// A function that tests its one parameter first and returns it when the
// test holds, f(n) { if (n OP k) return n; ... }, called in line with every
// kind of argument: the held parameter, the int operand taken with the
// comparison and its jump, and the in-line return meet each. The same
// calls made as methods of level take the plain call: each line of the two
// programs has the same columns, so that the logs (error reports with their
// positions included) must be the same but for the word "level".
const char *const kEntryBounds[] = {"0",   "7",   "200",        "300",          "-3",        "-300",
                                    "-1", "2147483647", "-2147483647", "0.5", "\"s7\"", "undefined"};

// The function's forms: the test and its return (the one the call works),
// and beginnings that are not quite it.
const char *const kEntryForms[] = {
    "if (n OP K) return n; return \"past\";",
    "if (n OP K) return n; m = n; return m + 1;",
    "if (n OP K) return n + 0; return \"past\";",
    "if (n OP K) print(n); return \"past\";",
    "if (K OP n) return n; return \"past\";",
};

std::string EntryTestProgram(bool plain)
{
    std::string text, calls;
    int count = 0;
    for (const Operator &op : kOperators)
    {
        if (op.opcode < OP_Equal || op.opcode > OP_GreaterEqual)
            continue;
        for (const char *bound : kEntryBounds)
            for (const char *form : kEntryForms)
            {
                std::string body = form;
                body.replace(body.find("OP"), 2, op.token);
                body.replace(body.find('K'), 1, bound);
                const std::string name = "t" + std::to_string(count++);
                text += name + "(n) { " + body + " }\n";
                calls += "  print(\"" + name + "\");\n";
                for (const Operand &a : kOperands)
                    calls += std::string("  print(") + (plain ? "level " : "      ") + name + "(" + a.make + "));\n";
            }
    }
    // Two parameters, or none, for a one-parameter function; one for a
    // function of two; calls whose test holds a frame below the last one
    // and at it, where the call runs out of frames.
    calls += std::string("  print(") + (plain ? "level " : "      ") + "t0(1, 2));\n";
    calls += std::string("  print(") + (plain ? "level " : "      ") + "t0());\n";
    calls += std::string("  print(") + (plain ? "level " : "      ") + "two(1));\n";
    for (int start = 68; start <= 76; ++start)
        calls += std::string("  print(") + (plain ? "level " : "      ") + "deep(" + std::to_string(start) + "));\n";
    text += "two(n, m) { if (n < 5) return n; return m; }\n";
    text += "deep(n) { if (n > 100) return n; return deep(n + 1); }\n";
    return text + "main() {\n" + calls + "}\n";
}
} // namespace

TEST_F(VmTest, CallsOfFunctionsThatTestTheirParameterFirstGiveWhatThePlainCallGives)
{
    std::string logs[2];
    for (int plain = 0; plain < 2; ++plain)
    {
        if (levelUp)
            EndLevel();
        g_log.clear();
        functionLookup = FastPathFunctions;
        ASSERT_TRUE(Load(EntryTestProgram(plain), {"main"}, true));
        Run("main");
        logs[plain] = g_log;
    }
    for (size_t at; (at = logs[1].find("level t")) != std::string::npos;)
        logs[1].replace(at, 5, "     ");
    for (size_t at; (at = logs[1].find("level two")) != std::string::npos;)
        logs[1].replace(at, 5, "     ");
    for (size_t at; (at = logs[1].find("level deep")) != std::string::npos;)
        logs[1].replace(at, 5, "     ");
    EXPECT_EQ(logs[1], logs[0]);
    // The ints' results (n < -2147483647, n <= -1, n >= 2147483647 over
    // the operands in turn), and the errors.
    const std::string summary = scrvm::Summarize(logs[0]);
    const std::string past4 = "past\npast\npast\npast\n";
    EXPECT_NE(std::string::npos, summary.find("t160\n" + past4 + past4 + "past\n-2147483648\npast\npast\n"));
    EXPECT_NE(std::string::npos, summary.find("t270\n" + past4 + "past\npast\n-3\n-1\npast\n-2147483648\n"));
    EXPECT_NE(std::string::npos, summary.find("t335\n" + past4 + past4 + "2147483647\npast\n"));
    EXPECT_NE(std::string::npos, logs[0].find("script stack overflow"));
    EXPECT_NE(std::string::npos, logs[0].find("function called with too many parameters"));
    EXPECT_NE(std::string::npos, logs[0].find("\n101\n101\n101\n"));
}
