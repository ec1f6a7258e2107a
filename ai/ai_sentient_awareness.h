// What the sentient code reads of an actor's knowledge of other sentients.
#pragma once

enum
{
    AI_AWARENESS_SENTIENTS = 36,   // one record per sentient pool slot
};

struct Actor;

// The actor's awareness of the sentient in a pool slot: positive when the
// actor knows of it.
int Actor_GetSentientAwareness(const Actor *actor, int sentientSlot);

// The stand-in's records, by actor slot and sentient slot; tests fill them.
extern int g_actorSentientAwareness[][AI_AWARENESS_SENTIENTS];
void Actor_ClearSentientAwareness();
