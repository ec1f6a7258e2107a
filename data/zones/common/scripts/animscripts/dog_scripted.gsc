// The "scripted" animation script of a dog under level script control: the
// level's "animscripted" has started the scripted animation and handed the
// dog's state machine over; this script plays nothing of its own. It holds
// until the level's "stopanimscripted" replaces it, or ends at the level's
// notify "end_scripted", which gives the dog back at its next think.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("dog_scripted");
	self waittill("end_scripted");
	end_script();
}
