// The "death" animation script of a dog: the body is handed on once it ends.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("dog_death");
	wait 0.5;
	end_script();
}
