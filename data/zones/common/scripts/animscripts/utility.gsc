// Shared by the animation scripts: which script an actor runs, and the end
// of the one it ran before.

begin_script(name)
{
	self notify("killanimscript");
	self.a_script = name;
	self.a_script_start = true;
}

end_script()
{
	self.a_script_start = false;
}
