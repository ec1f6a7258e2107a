// The "cover_arrival" animation script of an actor: the last step into
// cover. The arrival state lasts as long as this script: when it ends the
// actor stands at the node and the code starts the node's cover script.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("cover_arrival");
	self setanimknob(%combat, 1, 0.1, 1);
	self setflaggedanimknob("arrival", %cover_arrive, 1, 0.1, 1);
	self waittillmatch("arrival", "end");
	end_script();
}
