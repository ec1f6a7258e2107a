// What the turret state's files share: the behaviour that keeps a gunner on
// its gun a frame (the blend of its turret animation, its place at the gun,
// the settling and the pitch limits), and the state's way off the gun.
#pragma once

struct Actor;

// 0 while the actor stays on the gun; 1 when it left (its next state queued).
int Actor_Turret_Behavior(Actor *actor);
// Drops what the behaviour kept of the slot's last frame (a new gun, or new
// animations, may sit at the old addresses).
void Actor_Turret_ForgetFrame(const Actor *actor);
// Off the gun into the exposed state; the think's result.
int Actor_Turret_Leave(Actor *actor);
