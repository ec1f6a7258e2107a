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
	self.a_turret_blend = turret_blend().size;
	self setturretanim(%turret_gunner);
	self setanimknob(%turret_gunner, 1, 0.2, 1);
	hold();
}

// The animations the turret code blends under "turret_gunner", by height
// and then by yaw. An actor's animation tree holds only the animations its
// scripts name, so each of them is named here.
turret_blend()
{
	blend = [];
	blend[blend.size] = %turret_gunner_high_r30;
	blend[blend.size] = %turret_gunner_high_r15;
	blend[blend.size] = %turret_gunner_high_c;
	blend[blend.size] = %turret_gunner_high_l15;
	blend[blend.size] = %turret_gunner_high_l30;
	blend[blend.size] = %turret_gunner_mid_r30;
	blend[blend.size] = %turret_gunner_mid_r15;
	blend[blend.size] = %turret_gunner_mid_c;
	blend[blend.size] = %turret_gunner_mid_l15;
	blend[blend.size] = %turret_gunner_mid_l30;
	blend[blend.size] = %turret_gunner_low_r30;
	blend[blend.size] = %turret_gunner_low_r15;
	blend[blend.size] = %turret_gunner_low_c;
	blend[blend.size] = %turret_gunner_low_l15;
	blend[blend.size] = %turret_gunner_low_l30;
	return blend;
}
