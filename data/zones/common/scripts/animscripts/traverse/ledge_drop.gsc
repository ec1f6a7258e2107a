// The traversal of a 40-unit ledge: the negotiation state has brought the
// actor to the begin node at the ledge's edge; it turns to the node's
// angle, steps off and falls to the end node below. The state searches on
// from the end node once this script ends.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("traverse_ledge_drop");
	start = self getnegotiationstartnode();
	// The step's animation moves the actor along its facing; gravity brings
	// it down once it is past the edge.
	self orientmode("face angle", start.angles[1], 1);
	self traversemode("gravity");
	self setanimknob(%traverse, 1, 0.1, 1);
	self setflaggedanimknobrestart("dropanim", %ledge_drop, 1, 0.1, 1);
	self waittillmatch("dropanim", "end");
	end_script();
}
