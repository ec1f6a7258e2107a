// The "turret_gunner" animation script of an actor manning a turret whose
// weapon names it: it gives the actor its turret animation, whose three
// heights of five yaws the turret code blends from the gun's angles and
// height, and holds while the turret aims and fires.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("turret_gunner");
	self setturretanim(%turret_gunner);
	self setanimknob(%turret_gunner, 1, 0.2, 1);
	hold();
}
