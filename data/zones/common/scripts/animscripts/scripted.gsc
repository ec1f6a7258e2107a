// The animation script of an actor under level script control; "init"
// prepares an actor before its first scripted animation.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("scripted");
	self waittill("end_scripted");
	end_script();
}

init()
{
	self.a_scripted = true;
}
