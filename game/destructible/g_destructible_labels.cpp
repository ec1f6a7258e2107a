// The level's disabled destructible piece labels: the level script names a
// label, and every piece of it is gone from the destructibles on the server.
// Labels are kept as lower-case text so that nothing refers to a script
// string of a level that has ended.
#include "game/destructible/g_destructible.h"

#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "script/script.h"

namespace
{
enum
{
    MAX_DISABLED_PIECE_LABELS = 32,
    DISABLED_PIECE_LABEL_SIZE = 64,
};

struct DisabledPieceLabels
{
    int count;
    char labels[MAX_DISABLED_PIECE_LABELS][DISABLED_PIECE_LABEL_SIZE];
};
DisabledPieceLabels g_disabledPieceLabels;

bool HasPieceLabelled(const DestructibleDef *def, const char *label)
{
    for (int i = 0; i < def->numPieces; ++i)
    {
        const uint16_t id = def->pieces[i].pieceLabel;
        if (id && !I_stricmp(Scr_StringFromId(id, SCRIPTINSTANCE_SERVER), label))
            return true;
    }
    return false;
}
}   // namespace

void G_DisableDestructiblePieces(const char *label)
{
    DisabledPieceLabels &list = g_disabledPieceLabels;
    // A label cut to the list's width would stand for another, shorter one.
    if (strlen(label) >= DISABLED_PIECE_LABEL_SIZE)
    {
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "Destructible piece label '%s' is too long; it is not kept\n", label);
        return;
    }
    char lower[DISABLED_PIECE_LABEL_SIZE];
    I_strncpyz(lower, label, sizeof(lower));
    I_strlwr(lower);
    for (int i = 0; i < list.count; ++i)
        if (!strcmp(list.labels[i], lower))
            return;
    if (list.count == MAX_DISABLED_PIECE_LABELS)
    {
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "Too many disabled destructible piece labels; '%s' is not kept\n", label);
        return;
    }
    I_strncpyz(list.labels[list.count++], lower, DISABLED_PIECE_LABEL_SIZE);
    for (const Destructible &record : g_serverDestructibles.records)
    {
        if (record.entityNum < 0 || record.entityNum >= ENTITYNUM_WORLD || !record.def)
            continue;
        GameEntity *ent = &g_entities[record.entityNum];
        if (ent->inUse && ent->destructible == &record && HasPieceLabelled(record.def, lower))
            G_DObjUpdate(ent);
    }
}

void G_EnableAllDestructiblePieces()
{
    g_disabledPieceLabels.count = 0;
}

int G_GetDisabledDestructiblePieceCount()
{
    return g_disabledPieceLabels.count;
}

const char *G_GetDisabledDestructiblePiece(int index)
{
    if (index < 0 || index >= g_disabledPieceLabels.count)
        return nullptr;
    return g_disabledPieceLabels.labels[index];
}
