// The "pain" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("pain");
	end_script();
}
