// The "move" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("move");
	end_script();
}
